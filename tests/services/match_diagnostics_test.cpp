/*
 * Plays short matches into a diagnostics recorder and checks what ends up in its queue, in its
 * config file and at a local scripted HTTP server. A match goes through begin, process calls that
 * take rows, and finish, which queues it. A later process call uploads a queued report, and the
 * status of the reply decides whether it leaves the queue. Recording has to be turned on with
 * configure(true) first. The last test feeds positions straight to the motion metrics.
 */
#include "core/base/config_document.h"
#include "core/base/monotonic_clock.h"
#include "services/match_diagnostics.h"
#include "support/scripted_http_server.h"
#include "support/temp_data_dir.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace kovrat {
namespace {

// Diagnostics that upload to the test's own server.
class PointedDiagnostics : public MatchDiagnostics {
public:
    QUrl target;

protected:
    QUrl endpoint() const override { return target; }
};

class MatchDiagnosticsTest : public testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.listen());
        diagnostics.storage_path = path("match_diagnostics.cfg");
        diagnostics.target = server.url("/diagnostics");
        diagnostics.copy_token = [] { return QStringLiteral("token-for-tests"); };
    }
    // Ten values are enough for a row, which is stored with 16. A sample of two values gives no
    // row.
    static QVariantList sample() { return {40, 100, 5, 33, 0, 2, 1, 3, -1, 100}; }
    // A match with `rows` rows, closed as completed.
    void play(int rows) {
        diagnostics.begin("classic", 1, [] { return sample(); });
        // Row times are computed, not waited for: row i falls at start + i * SAMPLE_MS, so a long
        // match costs no real time.
        const qint64 start = MonotonicClock::msec();
        for (int i = 0; i < rows; ++i) diagnostics.process(start + i * MatchDiagnostics::SAMPLE_MS);
        diagnostics.finish("completed");
    }
    QVariantList stored() {
        // The forced checkpoint brings the file up to date before it is read. It also writes a
        // match that is still running, with "interrupted" as its end.
        diagnostics.checkpoint(true);
        ConfigDocument config;
        config.load(diagnostics.storage_path);
        return config.value("queue", "reports").toList();
    }
    // One upload turn, answered.
    void upload() {
        // Clearing the upload time lets the process call below start an upload at once. The
        // request count is taken before it, so an earlier request cannot satisfy the wait.
        diagnostics.next_upload = 0;
        const qsizetype asked = server.requests().size();
        diagnostics.process(MonotonicClock::msec());
        ASSERT_TRUE(diagnostics.uploading());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() > asked && !diagnostics.uploading(); }, 5000));
        diagnostics.wait_for_save();
    }

    // Declared before the recorder, so it is destroyed after it.
    testing::ScriptedHttpServer server;
    PointedDiagnostics diagnostics;
};

TEST_F(MatchDiagnosticsTest, OffRecordsNothingAndTurningOffDeletesTheFiles) {
    diagnostics.begin("classic", 1, [] { return sample(); });
    EXPECT_TRUE(diagnostics.active.isEmpty());
    // The three files are planted by hand, so their deletion is tested whether or not the short
    // match writes each of them.
    for (const char *name : {"match_diagnostics.cfg", "match_diagnostics.cfg.tmp", "match_diagnostics.cfg.bak"}) {
        write(name, "[queue]\n");
    }
    diagnostics.configure(true);
    play(2);
    diagnostics.configure(false);
    for (const char *name : {"match_diagnostics.cfg", "match_diagnostics.cfg.tmp", "match_diagnostics.cfg.bak"}) {
        EXPECT_FALSE(QFile::exists(path(name))) << name;
    }
    EXPECT_TRUE(diagnostics.pending.isEmpty());
}

TEST_F(MatchDiagnosticsTest, RowsReachTheFileAtOnceAndStopAtTheirLimit) {
    diagnostics.configure(true);
    diagnostics.begin("classic", 2, [] { return QVariantList{1, 2}; });
    diagnostics.process(MonotonicClock::msec());
    diagnostics.finish("completed");
    EXPECT_TRUE(diagnostics.pending.isEmpty()) << "a report without rows never enters the queue";

    diagnostics.begin("classic", 2, [] { return sample(); });
    diagnostics.process(MonotonicClock::msec());
    const QVariantList first = stored();
    ASSERT_EQ(first.size(), 1) << "the first row is written at once";
    EXPECT_EQ(first.first().toMap().value("end"), "interrupted");
    EXPECT_EQ(first.first().toMap().value("samples").toList().first().toList().size(), 16);
    const qint64 start = MonotonicClock::msec();
    // Starts at 1 because the first row is already in. With it, 130 rows are offered and the
    // stored count must stop at MAX_ROWS.
    for (int i = 1; i < 130; ++i) diagnostics.process(start + i * MatchDiagnostics::SAMPLE_MS);
    diagnostics.finish("completed");
    const QVariantMap report = stored().first().toMap();
    EXPECT_EQ(report.value("samples").toList().size(), MatchDiagnostics::MAX_ROWS);
    EXPECT_EQ(report.value("end"), "completed");
}

TEST_F(MatchDiagnosticsTest, OnlyA204EmptiesTheQueueAndRefusalsAreBounded) {
    diagnostics.configure(true);
    for (int i = 0; i < MatchDiagnostics::LIMIT; ++i) play(1);
    ASSERT_EQ(diagnostics.pending.size(), MatchDiagnostics::LIMIT);
    diagnostics.begin("classic", 1, [] { return sample(); });
    EXPECT_TRUE(diagnostics.active.isEmpty()) << "a full queue records no 13th match";

    // Both are HTTP successes, yet the report has to stay queued.
    for (int status : {200, 201}) {
        server.answer(status, "{}");
        upload();
        EXPECT_EQ(diagnostics.pending.size(), MatchDiagnostics::LIMIT) << status;
    }
    EXPECT_EQ(server.last_header("authorization"), "Bearer token-for-tests");
    EXPECT_EQ(server.last_header("content-type"), "application/json");
    server.answer(204, "");
    upload();
    EXPECT_EQ(diagnostics.pending.size(), MatchDiagnostics::LIMIT - 1);
    EXPECT_EQ(stored().size(), MatchDiagnostics::LIMIT - 1);
    play(1);
    EXPECT_EQ(diagnostics.pending.size(), MatchDiagnostics::LIMIT) << "recorded again";

    // A server that refuses every report: each leaves after its refusals instead of blocking the queue for ever.
    server.answer(400, R"({"error":"BAD_REPORT"})");
    int turns = 0;
    // The bound ends the loop even if reports never leave. Were MAX_REFUSALS 3 and LIMIT 12, the
    // queue would have to empty in 25 to 36 turns.
    while (!diagnostics.pending.isEmpty() && turns < MatchDiagnostics::MAX_REFUSALS * MatchDiagnostics::LIMIT) {
        upload();
        ++turns;
    }
    EXPECT_TRUE(diagnostics.pending.isEmpty());
    EXPECT_GT(turns, (MatchDiagnostics::MAX_REFUSALS - 1) * MatchDiagnostics::LIMIT) << "each report had its tries";
}

TEST_F(MatchDiagnosticsTest, TheJitterWindow) {
    FpsMotionMetrics motion;
    // Three positions make two steps, 0 to 0.05 and back, so one change of direction. The same
    // path at 60 per call instead of 16 must count nothing.
    motion.observe({{"a", QPointF(0, -3)}}, 16);
    motion.observe({{"a", QPointF(0.05, -3)}}, 16);
    motion.observe({{"a", QPointF(0, -3)}}, 16);
    EXPECT_EQ(motion.take_window(), (QVariantList{2, 1, 50}));
    FpsMotionMetrics slow;
    slow.observe({{"a", QPointF(0, -3)}}, 60);
    slow.observe({{"a", QPointF(0.05, -3)}}, 60);
    slow.observe({{"a", QPointF(0, -3)}}, 60);
    EXPECT_EQ(slow.take_window(), (QVariantList{0, 0, 0}));
}

}  // namespace
}  // namespace kovrat
