/*
 * Runs the stadium warm-up without a display, first as one blocking call and then split into steps
 * on the event loop, and checks what it leaves behind. In both modes a Log sink collects the
 * printed lines and a QSignalSpy counts `prepared`, while a second `prepare` call must add neither
 * a stadium, a signal nor a log line. The stepwise test also covers a run that gives way, which
 * still completes and logs but builds no stadium.
 */
#include "core/base/log.h"
#include "core/catalog/remote_market.h"
#include "match/stadium/stadium.h"
#include "match/stadium/stadium_warmup.h"

#include <QRegularExpression>
#include <QCoreApplication>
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
    // The sink holds a reference to the local `lines`. It is detached ahead of the first ASSERT,
    // because a failed ASSERT returns at once and would leave the sink pointing at a dead list.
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
    EXPECT_EQ(stadium->discs().size(), 4);
    EXPECT_EQ(stadium->followed(), QStringLiteral("warm-0"));
    EXPECT_EQ(stadium->smooth_positions().value(QStringLiteral("warm-3")), QVector3D(2, 0.12f, 0));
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

// The stepwise run does the same work across idle moments; a `give_way` that answers true drops the steps left.
TEST(StadiumWarmupTest, StepwiseRunBuildsOnceOrGivesWayBeforeBuilding) {
    for (const bool give_way : {false, true}) {
        SCOPED_TRACE(give_way ? "gives way" : "runs");
        RemoteMarket market;
        QStringList lines;
        Log::set_sink([&](const QString &line) { lines.append(line); });
        StadiumWarmup warmup(market);
        QSignalSpy prepared(&warmup, &StadiumWarmup::prepared);
        warmup.prepare_in_steps([give_way] { return give_way; });
        EXPECT_FALSE(warmup.complete);  // nothing runs inside the call
        warmup.prepare();               // a call while stepping does not start a second run
        // QSignalSpy::wait sees just the signals emitted after it is called, so a run that had
        // already finished would time out here.
        EXPECT_TRUE(prepared.wait(5000));
        // Turns the event loop once more, so that a second `prepared` still in the queue would
        // show in the count below.
        QCoreApplication::processEvents();
        Log::set_sink({});
        EXPECT_TRUE(warmup.complete);
        EXPECT_FALSE(warmup.rendered);
        EXPECT_EQ(prepared.count(), 1);
        EXPECT_EQ(warmup.child_count(), give_way ? 0 : 1);
        EXPECT_EQ(warmup.stadium == nullptr, give_way);
        if (!give_way) {
            EXPECT_EQ(warmup.stadium->discs().size(), 4);
        }
        EXPECT_EQ(warmup.update_mode(), Viewport3D::Update::DISABLED);
        EXPECT_EQ(lines.filter(QStringLiteral("KOVRAT warmup complete rendered=false")).size(), 1);
    }
}

}  // namespace
}  // namespace kovrat
