/*
 * Times one synthetic HUD frame, from creating the offscreen canvas through drawing to finish(),
 * after a first frame drawn outside the timing has taken the one-time costs such as font set-up.
 */
#include "bench_support.h"
#include "engine/canvas/offscreen_canvas.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A HUD-sized frame: 200 primitives on 1280 x 720 (discs, rings, arcs, polylines, rects, polygons, texts),
// drawn through the QPainter backend into an image.
void draw_frame(kovrat::Canvas &canvas, const QFont &font) {
    canvas.fill_rect(QRectF(0, 0, 1280, 720), QColor(0x08, 0x18, 0x21));
    for (int i = 0; i < 40; ++i) {
        // Ten columns and four rows: i = 13 lands at x = 40 + 3 × 120 = 400 and y = 60 + 1 × 150 =
        // 210.
        const double x = 40 + (i % 10) * 120;
        const double y = 60 + (i / 10) * 150;
        canvas.fill_circle(QPointF(x, y), 4.7, QColor(0x07, 0x15, 0x1e));
        canvas.stroke_ring(QPointF(x, y), 30, 64, QColor(0x76, 0x97, 0xa5), 2);
        canvas.stroke_arc(QPointF(x, y), 36, -1.5708, 1.0, 24, Qt::white, 4);
        canvas.stroke_polyline({QPointF(x - 20, y + 40), QPointF(x, y + 50), QPointF(x + 20, y + 40)},
                               QColor(0xb8, 0xdb, 0xca), 1.25);
        if (i % 2 == 0) {
            canvas.fill_polygon({QPointF(x, y - 26), QPointF(x - 9, y - 8), QPointF(x + 9, y - 8)},
                                QColor(0xff, 0xe4, 0xa4));
        } else {
            canvas.draw_text(QPointF(x - 30, y + 70), QStringLiteral("SANTRA · 3"), font, QColor(0xc9, 0xd8, 0xde));
        }
    }
}

void BM_CanvasFrame1280x720(benchmark::State &state) {
    kovrat::bench::application();
    const QFont font = kovrat::Canvas::font(16);
    kovrat::OffscreenCanvas warm(QSize(1280, 720));
    draw_frame(warm.canvas(), font);
    for (auto _ : state) {
        kovrat::OffscreenCanvas offscreen(QSize(1280, 720));
        draw_frame(offscreen.canvas(), font);
        benchmark::DoNotOptimize(offscreen.finish());
    }
    // Each of the 40 places draws four shapes plus a polygon or a text, so 40 × 5 = 200, and the
    // background makes 201. The number is written by hand and must follow changes to draw_frame.
    state.counters["primitives"] = 201;
}
BENCHMARK(BM_CanvasFrame1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
