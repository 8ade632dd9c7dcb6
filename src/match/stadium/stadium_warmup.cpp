#include "match/stadium/stadium_warmup.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/base/heap_trim.h"
#include "core/base/log.h"
#include "core/sim/match_simulation.h"
#include "engine/render/offscreen_renderer.h"
#include "match/stadium/stadium.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <cmath>

namespace kovrat {

namespace {

constexpr int PLAYERS = 4;

bool headless_display() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

double tenths(double ms) { return std::round(ms * 10.0) / 10.0; }

bool has_content(const QImage &image) {
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        return false;
    }
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

StadiumWarmup::StadiumWarmup(const RemoteMarket &market)
    : Viewport3D(QStringLiteral("StadiumWarmup"), QSize(WIDTH, HEIGHT), true), _market(market) {}

StadiumWarmup::~StadiumWarmup() {
    // The stadium reads the simulation until it is freed with the tree.
    free_children();
}

void StadiumWarmup::prepare() {
    if (complete || stepping) {
        return;
    }
    _build();
    if (!headless_display()) {
        const bool player_view = _render(false);
        rendered = _render(true) && player_view && has_content(image());
    }
    _finish();
}

void StadiumWarmup::prepare_in_steps(std::function<bool()> give_way) {
    if (complete || stepping) {
        return;
    }
    stepping = true;
    _give_way = std::move(give_way);
    QTimer::singleShot(0, this, [this] { _next_step(0); });
}

void StadiumWarmup::_next_step(int step) {
    if (complete) {
        return;
    }
    // Step 0 builds; steps 1 and 2 draw the player view and the overview, and only on a display.
    const int last = headless_display() ? 0 : 2;
    if (_give_way && _give_way()) {
        rendered = false;  // the pictures were not both drawn
        _finish();
        return;
    }
    if (step == 0) {
        _build();
    } else if (step == 1) {
        rendered = _render(false);
    } else {
        rendered = _render(true) && rendered && has_content(image());
    }
    if (step >= last) {
        _finish();
        return;
    }
    QTimer::singleShot(0, this, [this, step] { _next_step(step + 1); });
}

void StadiumWarmup::_build() {
    set_size(QSize(WIDTH, HEIGHT));
    set_own_world(true);
    set_update_mode(Update::DISABLED);
    QElapsedTimer clock;
    clock.start();
    _simulation = std::make_unique<MatchSimulation>();
    _simulation->practice = true;
    const QStringList skins = CosmeticCatalog(_market).style_ids(QStringLiteral("disk"));
    auto built = std::make_unique<Stadium>(_market);
    for (int i = 0; i < PLAYERS; ++i) {
        const QString id = QStringLiteral("warm-%1").arg(i);
        _simulation->add_player(id, i % 2);
        _simulation->players.find(id)->position = Vec2(float(2 * i - 4), 0.0f);
        built->set_actor_name(id, QStringLiteral("Oyuncu %1 İŞ").arg(i));
        built->set_actor_skin(id, skins.value(i, QStringLiteral("plain")));
    }
    built->set_sim(_simulation.get());
    built->set_followed(QStringLiteral("warm-0"));
    stadium = add_child(std::move(built));
    if (!is_inside_tree()) {
        make_tree_root();
    }
    stadium->set_processing(false);
    stadium->present(0.0);
    build_ms = clock.nsecsElapsed() / 1e6;
}

bool StadiumWarmup::_render(bool overview) {
    QElapsedTimer clock;
    clock.start();
    stadium->set_overview(overview);
    stadium->present(0.0);
    const bool drawn = OffscreenRenderer::instance().render_now(*this);
    render_ms += clock.nsecsElapsed() / 1e6;
    return drawn;
}

void StadiumWarmup::_finish() {
    set_update_mode(Update::DISABLED);
    set_subtree_processing(false);
    // What the warm-up is for stays: the programs compiled into the disk cache and the stadium built. Its GPU
    // copies in the offscreen context serve no other view (the match view draws with a context of its own) and
    // the warm-up never draws again, so they are given back rather than kept for the program's life, and with
    // them the context itself: the home screen's showcase disc, drawn by now, keeps its picture as an image, and
    // the next picture asked of the offscreen renderer makes a context again.
    OffscreenRenderer::set_aside();
    // The build's and the pictures' working memory, freed now, goes back to the system rather than being
    // counted as the menu's.
    give_back_freed_memory();
    stepping = false;
    complete = true;
    Log::event(QStringLiteral("warmup complete"), {{QStringLiteral("rendered"), rendered},
                                          {QStringLiteral("build_ms"), QString::number(tenths(build_ms), 'f', 1)},
                                          {QStringLiteral("render_ms"), QString::number(tenths(render_ms), 'f', 1)}});
    emit prepared();
}

}  // namespace kovrat
