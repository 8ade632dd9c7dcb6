/*
 * Produces the smaller levels of a mip chain by averaging blocks of pixels, each level made from
 * the one before. With the sRGB flag, colour is averaged in linear light through lookup tables and
 * then encoded again, while alpha is averaged as stored. The base image itself is not part of the
 * result.
 */
#include "engine/render/mip_chain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace kovrat {

namespace {

// sRGB code to linear light, and linear light (in 1/4095 steps) back to the nearest code.
struct SrgbTables {
    std::array<float, 256> to_linear{};
    // Near black one step of 1/4095 is worth about 0.8 of a code, fine enough that no code is
    // skipped. Code 128 is about 0.2159 in linear light, which is step 884, and that leads back to
    // 128.
    std::array<uint8_t, 4096> to_code{};
    SrgbTables() {
        for (int i = 0; i < 256; ++i) {
            const float c = float(i) / 255.0f;
            to_linear[size_t(i)] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        }
        for (int i = 0; i < 4096; ++i) {
            const float l = float(i) / 4095.0f;
            const float c = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
            to_code[size_t(i)] = uint8_t(std::clamp(std::lround(c * 255.0f), 0L, 255L));
        }
    }
};

const SrgbTables &tables() {
    // Filled on first use and shared afterwards; the language guarantees a single initialization
    // even when threads race to it.
    static const SrgbTables instance;
    return instance;
}

}  // namespace

// Reads four bytes per pixel, so the level must already be RGBA8888; build converts it beforehand.
// Half black and half white gives about 188 with srgb set, but 128 without.
QImage MipChain::half(const QImage &level, bool srgb) {
    const int w = level.width(), h = level.height();
    // A side of 1 stays 1 while the other goes on halving, so 4x1 becomes 2x1.
    const int hw = std::max(1, w / 2), hh = std::max(1, h / 2);
    QImage out(hw, hh, QImage::Format_RGBA8888);
    const SrgbTables &t = tables();
    for (int y = 0; y < hh; ++y) {
        // The source rows under this one: two, or three where an odd last row folds into the level's last.
        const int y0 = std::min(2 * y, h - 1);
        const int y1 = h == 1 ? y0 : std::min(2 * y + 1, h - 1);
        const int y2 = (h % 2 == 1 && y == hh - 1 && h > 1) ? h - 1 : -1;
        uint8_t *dst = out.scanLine(y);
        for (int x = 0; x < hw; ++x) {
            const int x0 = std::min(2 * x, w - 1);
            const int x1 = w == 1 ? x0 : std::min(2 * x + 1, w - 1);
            // Five columns become two: the first averages columns 0 and 1, the second 2, 3 and 4.
            // Without the third column the image's edge would vanish from the smaller levels.
            const int x2 = (w % 2 == 1 && x == hw - 1 && w > 1) ? w - 1 : -1;
            float sum[4] = {0, 0, 0, 0};
            int taps = 0;
            auto add = [&](int sx, int sy) {
                const uint8_t *p = level.constScanLine(sy) + size_t(sx) * 4;
                for (int c = 0; c < 3; ++c) {
                    sum[c] += srgb ? t.to_linear[p[c]] : float(p[c]) / 255.0f;
                }
                sum[3] += float(p[3]) / 255.0f;
                ++taps;
            };
            const int rows[3] = {y0, y1, y2};
            const int cols[3] = {x0, x1, x2};
            for (int ry = 0; ry < 3; ++ry) {
                // Minus one marks an unused third row. On a one-row level the second row equals
                // the first and is skipped, so taps counts the pixels really read: usually 4, and
                // up to 9 in a corner where both sides are odd.
                if (rows[ry] < 0 || (ry == 1 && y1 == y0)) {
                    continue;
                }
                for (int cx = 0; cx < 3; ++cx) {
                    if (cols[cx] < 0 || (cx == 1 && x1 == x0)) {
                        continue;
                    }
                    add(cols[cx], rows[ry]);
                }
            }
            uint8_t *q = dst + size_t(x) * 4;
            for (int c = 0; c < 4; ++c) {
                const float mean = sum[c] / float(taps);
                if (srgb && c < 3) {
                    q[c] = t.to_code[size_t(std::clamp(std::lround(mean * 4095.0f), 0L, 4095L))];
                } else {
                    q[c] = uint8_t(std::clamp(std::lround(mean * 255.0f), 0L, 255L));
                }
            }
        }
    }
    return out;
}

std::vector<QImage> MipChain::build(const QImage &base, bool srgb) {
    std::vector<QImage> levels;
    if (base.isNull()) {
        return levels;
    }
    QImage level = base.format() == QImage::Format_RGBA8888 ? base : base.convertToFormat(QImage::Format_RGBA8888);
    // A 5x2 base gives 2x1 and then 1x1. A base that is already 1x1 gives an empty list, as a null
    // image does.
    while (level.width() > 1 || level.height() > 1) {
        level = half(level, srgb);
        levels.push_back(level);
    }
    return levels;
}

}  // namespace kovrat
