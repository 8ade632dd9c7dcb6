/*
 * Drives the render audit over a real stadium scene by writing a phase word to a switch file and
 * calling frame with made-up times. The audit reads that word at a check five seconds after its
 * start and again five seconds later, changes the scene to match, and reports through the log. A
 * sink installed by the fixture gathers those log lines, so the tests can compare scene state,
 * printed lines and the result of frame, where false means the audit has ended. The motion rows
 * are also tested directly, without an audit.
 */
#include "match/audit/match_render_audit.h"
#include "match/audit/motion_trace.h"

#include "core/base/log.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/light3d.h"
#include "engine/scene/world_environment.h"
#include "kit/stadium/stadium_decor.h"
#include "stadium_fixture.h"
#include "support/temp_data_dir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

class RenderAuditTest : public testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        // The sink captures this, so it must not outlive the fixture; TearDown replaces it with an
        // empty one before the base class cleans up.
        Log::set_sink([this](const QString &line) { lines.append(line); });
    }
    void TearDown() override {
        Log::set_sink({});
        TempDataDir::TearDown();
    }
    void switch_to(const QByteArray &text) { write(QString::fromLatin1(MatchRenderAudit::FLAG), text); }
    // Fills in the stadium callback alone; the other members of Host keep their defaults, which is
    // why samples built from it report -1 for rtt_ms. The lambda keeps the raw scene pointer and
    // reads scene->stadium at call time, so the scene has to outlive the audit.
    MatchRenderAudit::Host host_of(testing::StadiumScene *scene) {
        MatchRenderAudit::Host host;
        host.stadium = [scene]() -> Stadium * { return scene ? scene->stadium : nullptr; };
        return host;
    }
    QStringList lines_starting(const QString &prefix) const {
        QStringList out;
        for (const QString &line : lines) {
            if (line.startsWith(prefix)) out.append(line);
        }
        return out;
    }
    // One visible crowd layer is enough for false. A stadium without an UpperSupporters node
    // counts as hidden there, so callers first assert that the crowd is showing before they rely
    // on a true result.
    bool crowd_hidden(const testing::StadiumScene &scene) const {
        for (Node3D *layer : scene.stadium->decor()->crowd_layers) {
            if (layer->is_visible()) return false;
        }
        Node3D *upper = scene.stadium->find(u"StadiumBowl/UpperSupporters");
        return !upper || !upper->is_visible();
    }
    // Walks the scene's nodes and counts lights with shadows switched on; the dynamic_cast gives
    // null for nodes that are not lights, and those are not counted.
    bool any_shadow(const testing::StadiumScene &scene) const {
        return scene.count([](const Node3D &node) {
            auto *light = dynamic_cast<const Light3D *>(&node);
            return light && light->shadow_enabled;
        }) > 0;
    }
    QStringList lines;
};

TEST_F(RenderAuditTest, OffWithoutTheSwitchFile) {
    EXPECT_EQ(MatchRenderAudit::attach(nullptr, {}, nullptr), nullptr);
    QObject owner;
    EXPECT_EQ(MatchRenderAudit::attach(&owner, {}, nullptr), nullptr);
    switch_to("baseline");
#ifndef NDEBUG
    // Checked in debug builds alone: with NDEBUG defined this expectation is compiled out and the
    // test covers just the two null results above.
    EXPECT_NE(MatchRenderAudit::attach(&owner, {}, nullptr), nullptr);
#endif
}

TEST_F(RenderAuditTest, PhaseFromTheFileIsAppliedAnnouncedAndSampled) {
    testing::StadiumScene scene;
    ASSERT_FALSE(crowd_hidden(scene));
    // The trailing newline must not become part of the phase, which is compared below with the
    // bare word.
    switch_to("no_crowd\n");
    // The second argument is the start time in milliseconds, on the same scale as the times passed
    // to frame. Starting at 0, the call at 100 changes nothing and the call at 5000 performs the
    // first check.
    MatchRenderAudit audit(host_of(&scene), 0);
    EXPECT_TRUE(audit.frame(0.016, 100));  // too early for a check
    EXPECT_TRUE(audit.phase.isEmpty());
    EXPECT_TRUE(audit.frame(0.016, 5000));
    EXPECT_EQ(audit.phase, QStringLiteral("no_crowd"));
    EXPECT_TRUE(crowd_hidden(scene));
    EXPECT_EQ(lines_starting(QStringLiteral("KOVRAT audit_phase ")), QStringList{QStringLiteral("KOVRAT audit_phase no_crowd")});
    const QStringList samples = lines_starting(QStringLiteral("KOVRAT audit_sample "));
    ASSERT_EQ(samples.size(), 1);
    // The text after the prefix has to be one complete JSON object. If it failed to parse, the
    // object would be empty and the key checks below would fail.
    const QJsonObject sample =
        QJsonDocument::fromJson(samples[0].mid(QStringLiteral("KOVRAT audit_sample ").size()).toUtf8()).object();
    for (const char *key : {"memory", "nodes", "scale", "ms", "phase", "field", "rtt_ms", "age_ms", "fps",
                            "longest_ms", "cpu_ms", "gpu_ms", "calls", "primitives"}) {
        EXPECT_TRUE(sample.contains(QLatin1String(key))) << key;
    }
    EXPECT_EQ(sample.value(QStringLiteral("phase")).toString(), QStringLiteral("no_crowd"));
    EXPECT_GT(sample.value(QStringLiteral("nodes")).toInteger(), 100);
    EXPECT_EQ(sample.value(QStringLiteral("rtt_ms")).toInt(), -1);

    // Deleting the file puts everything back within the frame and ends the audit.
    ASSERT_TRUE(QFile::remove(path(QString::fromLatin1(MatchRenderAudit::FLAG))));
    // Only 16 ms have passed since the last check, so a deleted file is noticed without waiting
    // for the next one at 10000.
    EXPECT_FALSE(audit.frame(0.016, 5016));
    EXPECT_FALSE(crowd_hidden(scene));
}

TEST_F(RenderAuditTest, ChangingPhaseRestoresTheLastOneFirst) {
    testing::StadiumScene scene;
    ASSERT_TRUE(any_shadow(scene));
    auto *atmosphere = dynamic_cast<WorldEnvironment *>(scene.stadium->find(u"ArenaLighting/Atmosphere"));
    ASSERT_NE(atmosphere, nullptr);
    // Remembered before any phase runs, so the end of the test can compare against the scene's own
    // background and not a fixed value.
    const Environment::Background sky = atmosphere->environment()->background;
    switch_to("no_shadows");
    MatchRenderAudit audit(host_of(&scene), 0);
    audit.frame(0.016, 5000);
    EXPECT_FALSE(any_shadow(scene));
    switch_to("no_sky");
    // Five seconds after the first check, so the new word is picked up. Shadows being back while
    // the sky is replaced shows that the phases do not pile up.
    audit.frame(0.016, 10000);
    EXPECT_TRUE(any_shadow(scene));
    EXPECT_EQ(atmosphere->environment()->background, Environment::Background::COLOR);
    // Called directly, with the switch file still in place and no further frame, so restore must
    // undo the current phase by itself.
    audit.restore();
    EXPECT_EQ(atmosphere->environment()->background, sky);
}

TEST_F(RenderAuditTest, AnUnknownWordRunsBaselineAndIsAnnouncedAtEveryCheck) {
    testing::StadiumScene scene;
    switch_to("fast please");
    MatchRenderAudit audit(host_of(&scene), 0);
    audit.frame(0.016, 5000);
    // The word is the same at both checks, yet the announcement is printed twice, so a mistyped
    // phase keeps showing up in the log.
    audit.frame(0.016, 10000);
    EXPECT_EQ(audit.phase, QStringLiteral("baseline"));
    EXPECT_EQ(lines_starting(QStringLiteral("KOVRAT audit_phase baseline")).size(), 2);
}

TEST_F(RenderAuditTest, MotionRowsAreCappedAndPrintedAtTheCheck) {
    testing::StadiumScene scene;
    scene.stadium->present(0.0);
    switch_to("motion");
    MatchRenderAudit audit(host_of(&scene), 0);
    audit.frame(0.016, 5000);
    ASSERT_EQ(audit.phase, QStringLiteral("motion"));
    for (int i = 1; i <= 700; ++i) {
        // The last call is at 5000 + 700 * 4 = 7800, short of the check at 10000, so nothing is
        // printed or emptied while the rows pile up.
        audit.frame(0.004, 5000 + i * 4);  // 700 frames inside one 5-second span
    }
    EXPECT_EQ(audit.motion_frames.size(), MatchRenderAudit::MAX_MOTION_ROWS);
    const QVariantMap row = audit.motion_frames.first().toMap();
    for (const char *key : {"ms", "dt_ms", "tick", "kickoff", "field", "shown", "shown_ball", "ball", "weight",
                            "alpha", "snapshot_age_ms", "cursor", "held", "authority", "ack"}) {
        EXPECT_TRUE(row.contains(QLatin1String(key))) << key;
    }
    // The host names no source of snapshots, and -1 marks the missing age; 0 would read as a
    // snapshot that has just arrived.
    EXPECT_EQ(row.value(QStringLiteral("snapshot_age_ms")).toLongLong(), -1);
    // Drops what the earlier check logged, so the count below covers the coming check alone.
    lines.clear();
    audit.frame(0.016, 10000);
    const QStringList printed = lines_starting(QStringLiteral("KOVRAT motion_trace "));
    // One line is printed per kept row, each holding an array of a single object, so 600 lines
    // mean 600 rows out of 700 frames.
    EXPECT_EQ(printed.size(), 600);
    const QJsonArray one =
        QJsonDocument::fromJson(printed[0].mid(QStringLiteral("KOVRAT motion_trace ").size()).toUtf8()).array();
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].toObject().value(QStringLiteral("shown")).isArray());
    // Printing empties the buffer, which gives the next span its full allowance of rows again.
    EXPECT_TRUE(audit.motion_frames.isEmpty());
}

TEST_F(RenderAuditTest, OpponentRowsOnlyInAOneAgainstOne) {
    // With one player per side there is a single opponent to follow. With two per side the result
    // is an empty map, which callers must be ready for.
    for (int per_team : {1, 2}) {
        SCOPED_TRACE(per_team);
        testing::StadiumScene scene(QStringLiteral("classic"), per_team);
        scene.stadium->present(0.0);
        const QVariantMap row = MotionTrace::opponent_frame(*scene.stadium, {}, 0.016, 1000);
        if (per_team == 1) {
            ASSERT_FALSE(row.isEmpty());
            EXPECT_TRUE(row.value(QStringLiteral("opponent")).toBool());
            EXPECT_TRUE(row.contains(QStringLiteral("visible")));
        } else {
            EXPECT_TRUE(row.isEmpty());
        }
    }
}

TEST_F(RenderAuditTest, EndsAfterTwentyMinutesAndRestores) {
    testing::StadiumScene scene;
    switch_to("freeze_stadium");
    // A start time other than 0 shows that the limit is measured from the start and not from the
    // clock's zero.
    MatchRenderAudit audit(host_of(&scene), 1000);
    audit.frame(0.016, 6000);
    EXPECT_FALSE(scene.stadium->is_processing());
    // Tests both sides of the limit: at LIMIT_MS - 1 elapsed the audit goes on, at exactly
    // LIMIT_MS it ends and the stadium processes again.
    EXPECT_TRUE(audit.frame(0.016, 1000 + MatchRenderAudit::LIMIT_MS - 1));
    EXPECT_FALSE(audit.frame(0.016, 1000 + MatchRenderAudit::LIMIT_MS));
    EXPECT_TRUE(scene.stadium->is_processing());
}

TEST(MotionTraceTest, XyRoundsToATenThousandth) {
    // The second number is -0.4 ten-thousandths and rounds to zero. The tolerance of 1e-9 calls
    // for rounding in double: floats near 1.23 lie about 1.2e-7 apart, so a float result could
    // miss it.
    const QJsonArray value = MotionTrace::xy(Vec2(1.234567f, -0.00004f));
    EXPECT_NEAR(value[0].toDouble(), 1.2346, 1e-9);
    EXPECT_NEAR(value[1].toDouble(), 0.0, 1e-9);
}

}  // namespace
}  // namespace kovrat
