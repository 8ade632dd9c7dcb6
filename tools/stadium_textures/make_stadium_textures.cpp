// Writes the stadium builders' textures into a folder: stadium-grain, line-paint, brushed-trim, turf-fiber,
// turf-normal and crowd-banner (PNG). Every pixel comes from a seeded hash, so each build writes the same files.
//
//   kovrat_make_stadium_textures <output folder>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace {

// Each step can be undone in 32 bits (xor with a shifted copy, multiplication by an odd number),
// so different inputs never collide here. Unsigned overflow wraps by definition, which keeps
// results equal across platforms.
uint32_t mix_bits(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// A repeatable value in [0, 1) for a lattice point.
double lattice(int x, int y, uint32_t seed, int period) {
    // The second modulo handles negative coordinates: with period 4, -1 gives -1 + 4 = 3.
    // Coordinate 4 gives 0, and this wrap is what makes the noise tile. The period must not be 0.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return double(mix_bits(uint32_t(x) * 73856093U ^ uint32_t(y) * 19349663U ^ seed * 83492791U)) / 4294967296.0;
}

// Smooth value noise that tiles every `period` lattice cells.
double value_noise(double x, double y, uint32_t seed, int period) {
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    // Smoothstep easing has zero slope at both ends, so neighbouring cells join without a visible
    // crease; 0.25 becomes 0.15625.
    const double sx = fx * fx * (3 - 2 * fx);
    const double sy = fy * fy * (3 - 2 * fy);
    const double a = lattice(x0, y0, seed, period), b = lattice(x0 + 1, y0, seed, period);
    const double c = lattice(x0, y0 + 1, seed, period), d = lattice(x0 + 1, y0 + 1, seed, period);
    // Blends along x on the upper and lower cell edges, then between the two along y. The result
    // stays within the range of the four corners.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Octaves of noise over an image of `size` pixels that tiles seamlessly.
double fractal(int px, int py, int size, int base_cells, uint32_t seed, int octaves) {
    double sum = 0, weight = 0, amplitude = 1;
    int cells = base_cells;
    for (int o = 0; o < octaves; ++o) {
        // The period equals this octave's cell count, so the pixel at `size` would land on cell 0
        // again and the edges match. Each octave has its own seed, to keep the layers from lining
        // up.
        sum += amplitude * value_noise(double(px) * cells / size, double(py) * cells / size, seed + uint32_t(o), cells);
        weight += amplitude;
        amplitude *= 0.5;
        cells *= 2;
    }
    // Dividing by the summed amplitudes brings the result back to 0..1; five octaves weigh 1.9375.
    // At least one octave is needed.
    return sum / weight;
}

// Maps 0..1 to 0..255 with rounding, so 0.5 gives 128, and clamps values outside that range.
int byte(double v) { return std::clamp(int(std::lround(v * 255.0)), 0, 255); }

QImage paint(int width, int height, const std::function<QColor(int, int)> &pixel) {
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixelColor(x, y, pixel(x, y));
    }
    return image;
}

QImage grain() {
    return paint(256, 256, [](int x, int y) {
        // The stretched contrast can run from about -0.26 to 1.26; byte() cuts off the excess. The
        // last term adds a separate value for each pixel.
        const double v = 0.5 + (fractal(x, y, 256, 8, 11, 5) - 0.5) * 1.4 + (lattice(x, y, 3, 256) - 0.5) * 0.12;
        return QColor(byte(v), byte(v), byte(v));
    });
}

QImage line_paint() {
    return paint(128, 128, [](int x, int y) {
        // Stays between 0.81 and 0.99, a nearly white grey that never reaches the clamp.
        const double v = 0.9 + (fractal(x, y, 128, 16, 21, 3) - 0.5) * 0.18;
        return QColor(byte(v), byte(v), byte(v));
    });
}

QImage brushed_trim() {
    return paint(256, 256, [](int x, int y) {
        // Long streaks along x: noise stretched sixteen times.
        const double streak = value_noise(double(x) * 4 / 256, double(y) * 64 / 256, 31, 4);
        const double v = 0.86 + (streak - 0.5) * 0.22 + (lattice(x, y, 7, 256) - 0.5) * 0.04;
        return QColor(byte(v), byte(v), byte(v));
    });
}

// Height in 0..1, shared by the colour and the normal map so that their blades line up. Change it
// and both textures change together.
double blade_height(int x, int y) { return fractal(x, y, 256, 64, 41, 2) * 0.7 + lattice(x, y, 43, 256) * 0.3; }

QImage turf_fiber() {
    return paint(256, 256, [](int x, int y) {
        const double h = blade_height(x, y);
        const double patch = fractal(x, y, 256, 4, 47, 3);
        // Green follows the height most strongly, from 0.3 to 0.9, so tall blades look greener;
        // the broad patches shift only red.
        return QColor(byte(0.38 + 0.3 * h * patch), byte(0.3 + 0.6 * h), byte(0.3 + 0.25 * h));
    });
}

QImage turf_normal() {
    return paint(256, 256, [](int x, int y) {
        // Slope from the neighbours on both sides, wrapped at the borders so the normals tile too.
        // Adding 255 stands for -1 without a negative operand.
        const double dx = blade_height((x + 1) % 256, y) - blade_height((x + 255) % 256, y);
        const double dy = blade_height(x, (y + 1) % 256) - blade_height(x, (y + 255) % 256);
        const double nx = -dx * 2.0, ny = -dy * 2.0, nz = 1.0;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // Packs -1..1 into 0..1 per channel. Flat ground gives (128, 128, 255); a dx of 0.25 with
        // no dy gives (70, 128, 242).
        return QColor(byte(nx / length * 0.5 + 0.5), byte(ny / length * 0.5 + 0.5), byte(nz / length * 0.5 + 0.5));
    });
}

// Sixteen small supporter banners in a 4 x 4 atlas: stripes, a chevron, a star and a ring in light tones
// that the prop shader mixes with each supporter's colour.
QImage crowd_banner() {
    QImage image(256, 256, QImage::Format_RGBA8888);
    image.fill(QColor(235, 232, 222));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor inks[4] = {QColor(40, 44, 60), QColor(200, 60, 80), QColor(60, 120, 200), QColor(222, 188, 110)};
    for (int i = 0; i < 16; ++i) {
        // The column picks the ink and the row picks the shape: i = 6 is column 2, row 1, a
        // chevron in the third ink. Nothing clips to the cell, so each shape has to fit in its 64
        // pixels.
        const QRectF cell((i % 4) * 64.0, (i / 4) * 64.0, 64.0, 64.0);
        painter.setBrush(inks[i % 4]);
        switch (i / 4) {
        case 0:
            for (int s = 0; s < 3; ++s) painter.drawRect(QRectF(cell.x() + 8 + s * 18, cell.y(), 9, 64));
            break;
        case 1: {
            const QPointF c = cell.center();
            painter.drawPolygon(QPolygonF({QPointF(cell.x(), cell.y() + 14), c, QPointF(cell.right(), cell.y() + 14),
                                           QPointF(cell.right(), cell.y() + 30), c + QPointF(0, 16),
                                           QPointF(cell.x(), cell.y() + 30)}));
            break;
        }
        case 2: {
            QPolygonF star;
            for (int k = 0; k < 10; ++k) {
                const double r = k % 2 == 0 ? 24.0 : 10.0;
                // Ten corners 36 degrees apart, alternating between radius 24 and 10. Starting at
                // 90 degrees with the sine negated, as y grows downwards, puts the first point
                // straight up.
                const double a = M_PI / 2 + k * M_PI / 5;
                star << cell.center() + QPointF(r * std::cos(a), -r * std::sin(a));
            }
            painter.drawPolygon(star);
            break;
        }
        default:
            painter.drawEllipse(cell.center(), 22.0, 22.0);
            // The hole is a smaller disc in the ground colour, so it must match the fill at the
            // top of this function.
            painter.setBrush(QColor(235, 232, 222));
            painter.drawEllipse(cell.center(), 12.0, 12.0);
            break;
        }
    }
    return image;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates the output folder itself, with any missing parents.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // Every texture is rendered before the first is saved. A failed save then stops the run and
    // leaves the files already written in place.
    const std::pair<const char *, QImage> images[] = {
        {"stadium-grain.png", grain()},   {"line-paint.png", line_paint()},   {"brushed-trim.png", brushed_trim()},
        {"turf-fiber.png", turf_fiber()}, {"turf-normal.png", turf_normal()}, {"crowd-banner.png", crowd_banner()}};
    for (const auto &[name, image] : images) {
        if (!image.save(folder.filePath(QString::fromLatin1(name)), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
