// The market screen with one category of 384 products: how many tiles the deferred catalogue builds in one
// frame (target at most 20), the cost of one scroll frame of the tile grid (target 4 ms here), of one tile's
// flat picture drawn afresh and of one product's 3D thumbnail rendered by the showroom, and that scrolling back
// over painted tiles makes no new picture textures (the previews' caches hold).

#include "bench_support.h"
#include "engine/canvas/painter_canvas.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/viewport3d.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "kit/ui/product_art.h"
#include "kit/ui/skin_preview.h"
#include "market/cosmetic_showcase.h"
#include "market/market_screen.h"
#include "market/showcase_thumbnail_stage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

constexpr int PRODUCTS = 384;

// One market of 384 discs: the built-in ones and market discs drawn from the built-in templates.
void fill_market(kovrat::RemoteMarket &market) {
    market.reset();
    kovrat::MarketCatalog catalog;
    catalog.revision = 1;
    const QStringList templates = kovrat::CosmeticCatalog::DISKS;
    for (int i = 0; i < PRODUCTS; ++i) {
        kovrat::MarketProduct product;
        const bool builtin = i < templates.size();
        product.id = QStringLiteral("disk:") + (builtin ? templates[i] : QStringLiteral("bench_%1").arg(i));
        product.name = builtin ? kovrat::CosmeticCatalog::DISK_LABELS[i] : QStringLiteral("Disk %1").arg(i);
        product.template_id = templates[i % templates.size()];
        kovrat::MarketOffer offer;
        offer.id = product.id;
        offer.price = product.id == u"disk:plain" ? 0 : 250;
        catalog.products.append(product);
        catalog.offers.append(offer);
        market.product_keys.append(product.id);
        market.products.insert(product.id, product);
        market.offer_keys.append(product.id);
        market.offers.insert(product.id, offer);
    }
    market.catalog = catalog;
}

void settle(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

void BM_MarketCategoryOf384(benchmark::State &state) {
    kovrat::bench::application();
    kovrat::RemoteMarket market;
    fill_market(market);
    double largest_batch = 0.0;
    double scroll_ms = 0.0;
    double picture_ms = 0.0;
    double textures_while_scrolling = 0.0;
    double pictures_while_scrolling = 0.0;
    double thumbnail_ms = 0.0;
    int scroll_frames = 0;
    for (auto _ : state) {
        kovrat::MarketScreen screen(market);
        screen.resize(1280, 720);
        screen.show();
        screen.configure("plain", "classic", {}, {}, true);
        bool prepared = false;
        QObject::connect(&screen, &kovrat::MarketScreen::catalog_prepared, [&prepared] { prepared = true; });
        int previous = 0;
        while (!prepared) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            largest_batch = std::max(largest_batch, double(screen.tile_count() - previous));
            previous = screen.tile_count();
        }
        settle(50);
        auto *scroll = screen.findChild<QScrollArea *>("MarketCollectionScroll");
        QScrollBar *bar = scroll->verticalScrollBar();
        // A first pass paints every tile once; the measured pass after it must make no new picture texture.
        for (int y = 0; y <= bar->maximum(); y += 24) {
            bar->setValue(y);
            scroll->viewport()->repaint();
        }
        bar->setValue(0);
        const int before = kovrat::SkinPreview::finish_count() + kovrat::ProductArt::glows_made() +
                           kovrat::SkinPreview::tinted_face_count();
        const int pictures_before = kovrat::ProductArt::pictures_drawn();
        QElapsedTimer timer;
        timer.start();
        scroll_frames = 0;
        for (int y = 0; y <= bar->maximum(); y += 24) {
            bar->setValue(y);
            scroll->viewport()->repaint();
            ++scroll_frames;
        }
        scroll_ms = double(timer.nsecsElapsed()) / 1e6 / std::max(1, scroll_frames);
        textures_while_scrolling = kovrat::SkinPreview::finish_count() + kovrat::ProductArt::glows_made() +
                                   kovrat::SkinPreview::tinted_face_count() - before;
        pictures_while_scrolling = kovrat::ProductArt::pictures_drawn() - pictures_before;
        // One tile's flat picture drawn afresh (not from the picture cache), as a thumbnail of its size.
        auto *art = screen.findChild<QPushButton *>("SkinChoice100")->findChild<kovrat::ProductArt *>("Thumbnail");
        art->render_art = QImage();
        art->resize(288, 200);
        QImage picture(288, 200, QImage::Format_ARGB32_Premultiplied);
        timer.restart();
        for (int i = 0; i < 20; ++i) {
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            kovrat::PainterCanvas canvas(painter);
            art->draw(canvas);
        }
        picture_ms = double(timer.nsecsElapsed()) / 1e6 / 20.0;
        // One product's 3D thumbnail: posed still in the showroom and rendered offscreen.
        if (kovrat::OffscreenRenderer::instance().available()) {
            kovrat::ShowcaseThumbnailStage stage(market, &screen);
            kovrat::Viewport3D *view = stage.showcase()->viewport();
            const QStringList ids = screen.ids();
            stage.pose("disk", ids.at(0));
            kovrat::OffscreenRenderer::instance().render_now(*view);  // the first draw compiles the shaders
            const int count = 20;
            timer.restart();
            for (int i = 0; i < count; ++i) {
                stage.pose("disk", ids.at(1 + i));
                kovrat::OffscreenRenderer::instance().render_now(*view);
            }
            thumbnail_ms = double(timer.nsecsElapsed()) / 1e6 / count;
            stage.rest();
        }
    }
    state.counters["products"] = PRODUCTS;
    state.counters["tiles_per_frame_max"] = largest_batch;
    state.counters["tiles_per_frame_target"] = kovrat::MarketScreen::TILES_PER_FRAME;
    state.counters["scroll_frame_ms"] = scroll_ms;
    state.counters["scroll_frame_target_ms"] = 4.0;
    state.counters["scroll_frames"] = scroll_frames;
    state.counters["picture_per_product_ms"] = picture_ms;
    state.counters["textures_made_while_scrolling"] = textures_while_scrolling;
    state.counters["pictures_drawn_while_scrolling"] = pictures_while_scrolling;
    state.counters["thumbnail_render_per_product_ms"] = thumbnail_ms;
}
BENCHMARK(BM_MarketCategoryOf384)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
