/*
 * Tests ReleaseCheck from its pure rules up to a full request. valid() and classify() are fed
 * packets that differ from a good one in a single respect. The fetch tests then point the check at
 * a scripted HTTP server, and the last one at a real server process. A manual clock decides when a
 * release is stale, while the replies themselves need the Qt event loop, which the spies' wait()
 * runs.
 */
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "services/release_check.h"
#include "support/scripted_http_server.h"
#include "support/server_process.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using State = ReleaseCheck::State;

// A valid packet with exactly eleven members. Its defaults describe a release one code above build
// 224, which that build may still skip: the minimum is 224 and the protocol 31.
QVariantMap release(qint64 code = 225, qint64 minimum = 224, qint64 protocol = 31) {
    return {{"schema", 1},
            {"version", "0.4.97"},
            {"build", "0.4.97-cup"},
            {"version_code", code},
            {"minimum_version_code", minimum},
            {"game_protocol", protocol},
            {"filename", "Kovrat-android-0.4.97-debug.apk"},
            {"bytes", 48000000},
            {"sha256", QString(64, u'a')},
            {"available", true},
            {"url", "/download/kovrat.apk"}};
}

// Returns a changed copy. An invalid QVariant stands for removal, so the same helper makes both
// the "missing member" and the "wrong value" cases.
QVariantMap with(QVariantMap packet, const QString &key, const QVariant &value) {
    if (value.isValid()) {
        packet[key] = value;
    } else {
        packet.remove(key);
    }
    return packet;
}

// The release check pointed at a test origin.
class PointedReleaseCheck : public ReleaseCheck {
public:
    explicit PointedReleaseCheck(QUrl url) : address(std::move(url)) {}
    // The check asks this virtual for its address, so overriding it redirects the request and
    // leaves the rest of the behaviour as it is.
    QUrl endpoint() const override { return address; }
    QUrl address;
};

struct ClassifyCase {
    const char *name;
    QVariantMap packet;
    State state;
};

TEST(ReleaseCheckTest, ClassifyTable) {
    // All rows are judged from build 224 with protocol 31. The code is compared first: a release
    // that is not newer is CURRENT even if its protocol differs. A newer one is REQUIRED when its
    // minimum lies above 224 or its protocol is not 31, and otherwise AVAILABLE.
    const QList<ClassifyCase> cases{
        {"same code, other protocol: current", release(224, 224, 32), State::CURRENT},
        {"older code: current", release(200, 200, 31), State::CURRENT},
        {"newer, minimum met, same protocol", release(225, 224, 31), State::AVAILABLE},
        {"newer, minimum above the build", release(225, 225, 31), State::REQUIRED},
        {"newer, other protocol", release(225, 224, 32), State::REQUIRED},
        {"not available", with(release(), "available", false), State::UNAVAILABLE},
        {"invalid", with(release(), "schema", 2), State::UNAVAILABLE},
    };
    for (const ClassifyCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReleaseCheck::classify(c.packet, 224, 31), c.state);
    }
}

TEST(ReleaseCheckTest, OneBrokenRuleRefusesTheWholeRelease) {
    // Most rows break the packet in one place. The four-group row changes build along with version
    // so that the two still agree. "0.4.970" starts with "0.4.97" but names another version, so
    // comparing prefixes is not enough. 1073741825 is one byte more than 1 GiB.
    const QList<QPair<const char *, QVariantMap>> cases{
        {"twelfth member", with(release(), "notes", "x")},
        {"missing member", with(release(), "sha256", QVariant())},
        {"schema 2", with(release(), "schema", 2)},
        {"bytes 0", with(release(), "bytes", 0)},
        {"bytes over 1 GiB", with(release(), "bytes", 1073741825LL)},
        {"fractional code", with(release(), "version_code", 225.5)},
        {"code as text", with(release(), "version_code", "225")},
        {"minimum above the code", release(225, 226, 31)},
        {"version with four groups", with(with(release(), "version", "0.4.97.1"), "build", "0.4.97.1")},
        {"build with upper case", with(release(), "build", "0.4.97-Cup")},
        {"build of another version", with(release(), "build", "0.4.98-cup")},
        {"build that only shares a prefix", with(release(), "build", "0.4.970")},
        {"filename for another version", with(release(), "filename", "Kovrat-android-0.4.96-debug.apk")},
        {"sha256 upper case", with(release(), "sha256", QString(64, u'A'))},
        {"sha256 short", with(release(), "sha256", QString(63, u'a'))},
        {"available as text", with(release(), "available", "true")},
        {"other url", with(release(), "url", "https://elsewhere.example/kovrat.apk")},
    };
    // The unchanged packet has to pass, or the refusals below would prove nothing. A build equal
    // to the version, without a suffix, passes too.
    EXPECT_TRUE(ReleaseCheck::valid(release()));
    EXPECT_TRUE(ReleaseCheck::valid(with(release(), "build", "0.4.97")));
    for (const auto &[name, packet] : cases) {
        EXPECT_FALSE(ReleaseCheck::valid(packet)) << name;
    }
    // A value that is not text never matches, and a pattern that does not compile counts as no
    // match.
    EXPECT_FALSE(ReleaseCheck::matches(5, "5"));
    EXPECT_FALSE(ReleaseCheck::matches("a", "("));
    EXPECT_TRUE(ReleaseCheck::matches("abc", "[a-c]+"));
}

class ReleaseCheckFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed. Otherwise a later log line would write into a dead list.
        Log::set_sink([this](const QString &line) { lines.append(line); });
    }
    void TearDown() override { Log::set_sink({}); }

    // Runs a forced check to its `changed` at the end.
    State run(ReleaseCheck &check) {
        // Starting a check already raises changed once, before check_now() returns. wait() counts
        // only signals that come after it is called, so it returns at the end of the check and not
        // at its start.
        QSignalSpy changed(&check, &ReleaseCheck::changed);
        // A check that could not start sends no later signal, so waiting for one would only run
        // into the timeout.
        if (!check.check_now(true)) return check.state();
        EXPECT_EQ(check.state(), State::CHECKING);
        EXPECT_TRUE(changed.wait(5000));
        return check.state();
    }

    ManualClock clock{50000};
    testing::ScriptedHttpServer server;
    QStringList lines;
};

TEST_F(ReleaseCheckFetchTest, ReplyRulesDecideAcceptance) {
    // The minimum equals the new code, which puts it above the running build. An accepted reply
    // therefore reads as REQUIRED.
    const QByteArray good = QJsonDocument::fromVariant(release(225, 225, 31)).toJson(QJsonDocument::Compact);
    struct ReplyCase {
        const char *name;
        int status;
        QByteArray body;
        QByteArray type;
        State state;
    };
    // The content type must be JSON, though a charset parameter is fine; a missing type is
    // refused. The oversized body is padded with spaces, which JSON allows at the end, so its
    // length is the only reason to refuse it.
    const QList<ReplyCase> cases{
        {"json with charset", 200, good, "application/json; charset=utf-8", State::REQUIRED},
        {"no content type", 200, good, "", State::UNAVAILABLE},
        {"text/plain", 200, good, "text/plain", State::UNAVAILABLE},
        {"status 500", 500, good, "application/json", State::UNAVAILABLE},
        {"not available", 200, QJsonDocument::fromVariant(with(release(), "available", false)).toJson(),
         "application/json", State::UNAVAILABLE},
        {"over 8192 bytes", 200, good + QByteArray(8200, ' '), "application/json", State::UNAVAILABLE},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(c.status, c.body, c.type);
        // A new check for each row, so no state or kept release carries over from the one before.
        PointedReleaseCheck check(server.url("/release.json"));
        EXPECT_EQ(run(check), c.state);
        EXPECT_FALSE(check.busy());
        // The release is kept only when the reply was accepted. "Not available" counts as a
        // failure as well, although its packet is well formed.
        EXPECT_EQ(check.release().isEmpty(), c.state == State::UNAVAILABLE);
        EXPECT_EQ(check.failed(), c.state == State::UNAVAILABLE);
    }
    // The lines gather over the whole table, so this looks for one among several.
    EXPECT_TRUE(lines.contains("KOVRAT release_check code=225 state=4"));
    // The check sends the public-document header set.
    EXPECT_EQ(server.last_header("Accept"), "application/json");
    EXPECT_EQ(server.last_header("Cache-Control"), "no-cache");
}

TEST_F(ReleaseCheckFetchTest, UnforcedChecksAreSpacedAndAcceptedReleasesAge) {
    server.answer(200, QJsonDocument::fromVariant(release(225, 224, 31)).toJson(), "application/json");
    PointedReleaseCheck check(server.url("/release.json"));
    QSignalSpy changed(&check, &ReleaseCheck::changed);
    // Unforced, yet it starts, because no earlier check holds it back.
    ASSERT_TRUE(check.check_now());
    ASSERT_TRUE(changed.wait(5000));
    ASSERT_EQ(check.state(), State::AVAILABLE);
    EXPECT_EQ(check.status_text(), "Yeni sürüm hazır: 0.4.97");

    changed.clear();
    // One millisecond short of the limit the release still counts as fresh, so the unforced check
    // is refused without a signal.
    clock.advance(ReleaseCheck::FRESH_MS - 1);
    EXPECT_FALSE(check.check_now());
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(check.state(), State::AVAILABLE);
    clock.advance(1);
    // The state is worked out from the clock when it is read. A view that only listens to changed
    // will not hear of this change.
    EXPECT_EQ(check.state(), State::UNKNOWN);  // aged out without a signal
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(check.check_now());  // and spaced no longer
    // Drops the request just started, so it is not left running at the end of the test.
    check.cancel(false);
}

TEST_F(ReleaseCheckFetchTest, CancellingTheFirstCheckLeavesUnknownAndTheLateReplyIsDropped) {
    // With no reply coming, only the loss of focus can end this check.
    server.never_answer();
    PointedReleaseCheck check(server.url("/release.json"));
    QSignalSpy changed(&check, &ReleaseCheck::changed);
    ASSERT_TRUE(check.check_now(true));
    check.on_focus_lost();
    // The event loop has not run since the start, so both signals were raised directly within the
    // two calls.
    EXPECT_EQ(changed.size(), 2);  // started, cancelled
    EXPECT_EQ(check.state(), State::UNKNOWN);
    EXPECT_EQ(check.status_text(), "Henüz sürüm kontrolü yapılmadı.");

    PointedReleaseCheck unreachable(QUrl("http://example.com/release.json"));  // the helper refuses plain http
    EXPECT_FALSE(unreachable.check_now(true));
    // A check that cannot start ends as UNAVAILABLE, unlike a cancelled first check, which goes
    // back to UNKNOWN.
    EXPECT_EQ(unreachable.state(), State::UNAVAILABLE);
}

TEST_F(ReleaseCheckFetchTest, TheRealReleaseOriginDescribesThisBuildAsCurrent) {
    testing::ServerProcess real;
    // The package is put in the data folder before the server starts, so it is there when the
    // release is described.
    ASSERT_TRUE(QDir(real.data_folder()).mkpath("release"));
    QFile package(QDir(real.data_folder()).filePath("release/kovrat.apk"));
    ASSERT_TRUE(package.open(QIODevice::WriteOnly) && package.write(QByteArray(2048, 'p')) == 2048);
    package.close();
    ASSERT_TRUE(real.start()) << real.output().toStdString();
    PointedReleaseCheck check(real.release_url("/release.json"));
    // CURRENT shows that the real server offers no code above that of this build.
    EXPECT_EQ(run(check), State::CURRENT);
    // The size is that of the file written above, so the description follows the package on disk.
    EXPECT_EQ(check.release().value("bytes").toLongLong(), 2048);
    EXPECT_EQ(check.status_text(), "Sürümün güncel. Yeni bir güncelleme yok.");
}

}  // namespace
}  // namespace kovrat
