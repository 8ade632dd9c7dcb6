#include "core/base/log.h"
#include "core/catalog/remote_market.h"
#include "match/stadium/stadium.h"
#include "match/stadium/stadium_warmup.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Without a display the warm-up builds its sample stadium, renders nothing and still reports both timings.
TEST(StadiumWarmupTest, HeadlessRunCompletesUnrenderedOnceAndLogs) {
    RemoteMarket market;
    QStringList lines;
    Log::set_sink([&](const QString &line) { lines.append(line); });
    StadiumWarmup warmup(market);
    QSignalSpy prepared(&warmup, &StadiumWarmup::prepared);
    warmup.prepare();
    Stadium *stadium = warmup.stadium;
    warmup.prepare();
    Log::set_sink({});
    EXPECT_TRUE(warmup.complete);
    EXPECT_FALSE(warmup.rendered);
    ASSERT_NE(stadium, nullptr);
    EXPECT_EQ(warmup.stadium, stadium);
    EXPECT_EQ(warmup.child_count(), 1);
    EXPECT_EQ(prepared.count(), 1);
    EXPECT_EQ(warmup.size(), QSize(640, 360));
    EXPECT_EQ(warmup.update_mode(), Viewport3D::Update::DISABLED);
    EXPECT_FALSE(stadium->can_process());
    EXPECT_EQ(stadium->discs.size(), 4);
    EXPECT_EQ(stadium->followed, QStringLiteral("warm-0"));
    EXPECT_EQ(stadium->smooth_positions.value(QStringLiteral("warm-3")), QVector3D(2, 0.12f, 0));
    EXPECT_GT(warmup.build_ms, 0.0);
    EXPECT_GE(warmup.render_ms, 0.0);
    const QStringList logged = lines.filter(QStringLiteral("warmup"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    R"(^KOVRAT warmup complete rendered=false build_ms=\d+\.\d render_ms=\d+\.\d$)"))
                    .match(logged.first())
                    .hasMatch())
        << logged.first().toStdString();
}

}  // namespace
}  // namespace kovrat
