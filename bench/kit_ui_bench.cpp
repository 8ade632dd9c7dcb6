// The 2D kit's drawing costs: a market list of 48 cosmetic previews redrawn (after its first paint it must make
// no texture at all: body finishes, product glows, tinted faces and packaged pictures are all cached), and one
// frame of the animated matchmaking backdrop at 1280 x 720 beside its peer, the bare cover-cropped artwork.

#include "bench_support.h"
#include "core/catalog/cosmetic_catalog.h"
#include "engine/canvas/offscreen_canvas.h"
#include "kit/ui/cover_art.h"
#include "kit/ui/matchmaking_backdrop.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/product_art.h"
#include "kit/ui/skin_preview.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int PREVIEWS = 48;
constexpr double FRAME_BUDGET_MS = 1000.0 / 60.0;

// What a market shelf holds: discs of every skin, balls, and styles of every drawn category.
void fill_shelf(const kovrat::RemoteMarket &market, QWidget &shelf) {
    auto *grid = new QGridLayout(&shelf);
    const QStringList categories{"", "ball", "arena", "badge", "trail", "impact", "goal", "celebration"};
    for (int i = 0; i < PREVIEWS; ++i) {
        auto *art = new kovrat::ProductArt(market);
        art->setFixedSize(120, 120);
        const QString category = categories[i % categories.size()];
        if (category.isEmpty()) {
            art->disk_skin = kovrat::CosmeticCatalog::DISKS[i % kovrat::CosmeticCatalog::DISKS.size()];
        } else if (category == QLatin1String("ball")) {
            art->is_ball = true;
            art->ball_skin = kovrat::CosmeticCatalog::BALLS[i % kovrat::CosmeticCatalog::BALLS.size()];
        } else {
            art->style_category = category;
            const QStringList ids = kovrat::CosmeticCatalog::builtin_ids(category);
            art->style_id = ids.value(1 + i % std::max<qsizetype>(1, ids.size() - 1), ids.value(0));
        }
        art->hero = i % 5 == 0;
        grid->addWidget(art, i / 8, i % 8);
    }
    shelf.resize(8 * 128, 6 * 128);
}

int textures_made() {
    return kovrat::SkinPreview::finish_count() + kovrat::SkinPreview::tinted_face_count() +
           kovrat::ProductArt::glows_made() + kovrat::PackagedImage::decoded_count();
}

void BM_PreviewShelf48Redraw(benchmark::State &state) {
    const kovrat::RemoteMarket market;
    QWidget shelf;
    fill_shelf(market, shelf);
    QImage target(shelf.size(), QImage::Format_ARGB32_Premultiplied);
    shelf.render(&target);  // the first paint makes what the shelf needs
    const int after_first_paint = textures_made();
    for (auto _ : state) {
        shelf.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["previews"] = PREVIEWS;
    state.counters["textures_made_while_redrawing"] = textures_made() - after_first_paint;
    state.counters["textures_target"] = 0;
}
BENCHMARK(BM_PreviewShelf48Redraw)->Unit(benchmark::kMillisecond);

void BM_BackdropFrame1280x720(benchmark::State &state) {
    kovrat::MatchmakingBackdrop backdrop;
    const QSizeF size(1280, 720);
    kovrat::OffscreenCanvas warm(QSize(1280, 720));
    backdrop.draw(warm.canvas(), size);
    for (auto _ : state) {
        backdrop.advance(1.0 / 60.0);
        kovrat::OffscreenCanvas frame(QSize(1280, 720));
        backdrop.draw(frame.canvas(), size);
        benchmark::DoNotOptimize(frame.finish());
    }
    state.counters["frame_budget_ms"] = FRAME_BUDGET_MS;
}
BENCHMARK(BM_BackdropFrame1280x720)->Unit(benchmark::kMillisecond);

// The peer: the same artwork cover-cropped alone, without shade and beams.
void BM_BackdropPeerArtworkOnly1280x720(benchmark::State &state) {
    const QImage art = kovrat::PackagedImage::load(QString::fromLatin1(kovrat::MatchmakingBackdrop::ARTWORK));
    for (auto _ : state) {
        kovrat::OffscreenCanvas frame(QSize(1280, 720));
        kovrat::CoverArt::draw_cover(frame.canvas(), art, QRectF(0, 0, 1280, 720));
        benchmark::DoNotOptimize(frame.finish());
    }
}
BENCHMARK(BM_BackdropPeerArtworkOnly1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
