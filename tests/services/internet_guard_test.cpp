/*
 * Checks how InternetGuard decides between online and offline. A positive plugin answer settles it
 * at once; otherwise a probe of /healthz on the given origin decides, here mostly on a scripted
 * local server. restored and lost report changes of that decision, not each check. The tests call
 * check_now themselves and move a manual clock, so the spacing of probes does not depend on real
 * time. The forced platform, the registered plugin and the log sink are global, so TearDown has to
 * undo each of them.
 */
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "platform/fake_kovrat_google.h"
#include "platform/kovrat_google.h"
#include "platform/phone_os.h"
#include "services/internet_guard.h"
#include "support/scripted_http_server.h"
#include "support/server_process.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using testing::ScriptedHttpServer;

class InternetGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes the guard behave as on a phone wherever the tests run; std::nullopt in TearDown
        // lifts the override.
        PhoneOs::force(true);
        KovratGoogle::register_singleton(&plugin);
        Log::set_sink([this](const QString &line) { lines.append(line); });
        ASSERT_TRUE(health.listen());
        // The default reply says online; tests that need another one replace it before they start
        // the guard.
        health.answer(200, R"({"ready":true})");
    }
    void TearDown() override {
        // The sink captures this, so it must be gone before the fixture is destroyed.
        Log::set_sink({});
        KovratGoogle::register_singleton(nullptr);
        PhoneOs::force(std::nullopt);
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(health.port()); }

    // Waits for the probe in flight to be answered.
    static bool answered(InternetGuard &guard) {
        QSignalSpy notice(&guard, &InternetGuard::notice_changed);
        QSignalSpy restored(&guard, &InternetGuard::restored);
        QSignalSpy lost(&guard, &InternetGuard::lost);
        // wait serves here to run the event loop in slices of at most 20 ms, up to 200 × 20 ms = 4
        // s. A lost decision does not cut a slice short, but probing() is checked again after it.
        // With no probe in flight the result is true at once.
        for (int i = 0; i < 200 && guard.probing(); ++i) {
            restored.wait(20);
        }
        return !guard.probing();
    }

    // Stands still at 1000 until a test calls advance. The guard is not handed this clock; that
    // the fixture holds it is enough.
    ManualClock clock{1000};
    FakeKovratGoogle plugin;
    ScriptedHttpServer health;
    QStringList lines;
};

TEST_F(InternetGuardTest, OffThePhoneItIsOnlineAtOnceAndSilent) {
    // The first round has the plugin but no phone, the second the phone but no plugin. Either lack
    // disables the guard, which then counts as online without signals or requests.
    for (const bool phone : {false, true}) {
        SCOPED_TRACE(phone);
        PhoneOs::force(phone);
        if (phone) KovratGoogle::register_singleton(nullptr);  // the phone without the plugin
        InternetGuard guard;
        QSignalSpy restored(&guard, &InternetGuard::restored);
        QSignalSpy lost(&guard, &InternetGuard::lost);
        guard.start(origin());
        EXPECT_FALSE(guard.enabled());
        EXPECT_TRUE(guard.online());
        EXPECT_TRUE(guard.known());
        guard.check_now();
        EXPECT_TRUE(restored.isEmpty());
        EXPECT_TRUE(lost.isEmpty());
        EXPECT_TRUE(health.requests().isEmpty());
    }
}

TEST_F(InternetGuardTest, APositivePluginAnswerIsTrustedWithoutAProbe) {
    plugin.internet = true;
    InternetGuard guard;
    QSignalSpy restored(&guard, &InternetGuard::restored);
    guard.start(origin());
    EXPECT_TRUE(guard.enabled());
    EXPECT_TRUE(guard.online());
    guard.check_now();
    guard.check_now();
    // Three positive checks, counting the one in start, give one signal, since only the first
    // changed the decision.
    EXPECT_EQ(restored.size(), 1);
    EXPECT_FALSE(guard.probing());
    EXPECT_TRUE(health.requests().isEmpty());
    // The address is worked out even though no probe was needed.
    EXPECT_EQ(guard.health_url(), origin() + "/healthz");
}

struct ProbeCase {
    const char *name;
    int status;
    QByteArray body;
    bool online;
};

TEST_F(InternetGuardTest, TheProbeDecidesWhileThePluginSaysNo) {
    // Online takes status 200 and a JSON true: the number 1 and the text "true" do not count, and
    // a 503 fails despite a good body. The last body is valid JSON of 21 + 1100 + 2 = 1123 bytes,
    // so its size alone rules it out.
    const QList<ProbeCase> cases{
        {"ready true", 200, R"({"ready":true})", true},
        {"ready 1", 200, R"({"ready":1})", false},
        {"ready as text", 200, R"({"ready":"true"})", false},
        {"ready false", 200, R"({"ready":false})", false},
        {"server error", 503, R"({"ready":true})", false},
        {"not JSON", 200, "ready", false},
        {"over 1024 bytes", 200, R"({"ready":true,"pad":")" + QByteArray(1100, 'x') + "\"}", false},
    };
    plugin.internet = false;
    for (const ProbeCase &c : cases) {
        SCOPED_TRACE(c.name);
        health.answer(c.status, c.body);
        // Each case needs a fresh guard: one that has already decided would signal only a change,
        // and known() would not start out false.
        InternetGuard guard;
        QSignalSpy restored(&guard, &InternetGuard::restored);
        QSignalSpy lost(&guard, &InternetGuard::lost);
        guard.start(origin());
        EXPECT_FALSE(guard.known());  // undecided while the first probe is open
        ASSERT_TRUE(answered(guard));
        EXPECT_TRUE(guard.known());
        EXPECT_EQ(guard.online(), c.online);
        EXPECT_EQ(restored.size(), c.online ? 1 : 0);
        EXPECT_EQ(lost.size(), c.online ? 0 : 1);
        EXPECT_EQ(guard.notice().visible, !c.online);
        if (!c.online) {
            EXPECT_EQ(guard.notice().title, "İNTERNET BAĞLANTISI GEREKLİ");
            EXPECT_EQ(guard.notice().caption, "YENİDEN DENE");
            EXPECT_TRUE(guard.notice().connection_icon);
        }
    }
}

TEST_F(InternetGuardTest, ProbesAreSpacedByFiveSecondsUnlessTheNoticeAsks) {
    plugin.internet = false;
    health.answer(200, R"({"ready":false})");
    InternetGuard guard;
    QSignalSpy lost(&guard, &InternetGuard::lost);
    guard.start(origin());
    ASSERT_TRUE(answered(guard));
    ASSERT_EQ(health.requests().size(), 1);
    // Four checks, at 1 to 4 s after the first probe, all fall inside the 5 s spacing and send
    // nothing.
    for (int second = 1; second < 5; ++second) {
        clock.advance(1000);
        guard.check_now();  // the 1 s timer
        EXPECT_FALSE(guard.probing());
    }
    EXPECT_EQ(health.requests().size(), 1);
    // Now exactly 5000 ms have passed, which is enough for the next probe.
    clock.advance(1000);
    guard.check_now();
    ASSERT_TRUE(answered(guard));
    EXPECT_EQ(health.requests().size(), 2);

    health.answer(200, R"({"ready":true})");
    QSignalSpy restored(&guard, &InternetGuard::restored);
    // The clock has not moved since the second probe, so check_now would send nothing here; the
    // notice's button skips the spacing.
    guard.notice_action();  // "YENİDEN DENE" probes at once
    ASSERT_TRUE(answered(guard));
    EXPECT_EQ(health.requests().size(), 3);
    EXPECT_TRUE(guard.online());
    EXPECT_EQ(restored.size(), 1);
    EXPECT_EQ(lost.size(), 1);  // the second offline decision changed nothing
    EXPECT_FALSE(guard.notice().visible);
}

TEST_F(InternetGuardTest, ThePluginTurningPositiveCancelsTheProbeInFlight) {
    plugin.internet = false;
    // Keeps the probe open, so that it is certain to be in flight when the plugin changes its
    // answer.
    health.never_answer();
    InternetGuard guard;
    QSignalSpy restored(&guard, &InternetGuard::restored);
    guard.start(origin());
    ASSERT_TRUE(guard.probing());
    plugin.internet = true;
    guard.check_now();
    // Checked right after the call: the probe is dropped within check_now, and the plugin's answer
    // decides without waiting for the network.
    EXPECT_FALSE(guard.probing());
    EXPECT_TRUE(guard.online());
    EXPECT_EQ(restored.size(), 1);
}

TEST_F(InternetGuardTest, WithNeitherPluginAnswerNorProbeTheFirstCheckSaysOfflineOnce) {
    // The plugin stays registered but no longer offers this method. The guard must look before it
    // calls, as the last check of this test confirms.
    plugin.offered.remove("hasInternetConnection");
    InternetGuard guard;
    QSignalSpy lost(&guard, &InternetGuard::lost);
    guard.start("http://example.com");  // a plain origin: no probe
    // With no source left to wait for, the decision falls inside start itself.
    EXPECT_TRUE(guard.known());
    EXPECT_FALSE(guard.online());
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(lines.contains("KOVRAT internet native_check_unavailable=true"));
    guard.check_now();
    EXPECT_EQ(lost.size(), 1);
    // The second check finds the method missing again but does not repeat the log line.
    EXPECT_EQ(lines.count("KOVRAT internet native_check_unavailable=true"), 1);
    EXPECT_FALSE(plugin.calls.contains("hasInternetConnection"));
}

TEST_F(InternetGuardTest, PauseDropsTheProbeAndResumeChecksWithoutTheSpacing) {
    plugin.internet = false;
    health.never_answer();
    InternetGuard guard;
    QSignalSpy restored(&guard, &InternetGuard::restored);
    QSignalSpy lost(&guard, &InternetGuard::lost);
    guard.start(origin());
    ASSERT_TRUE(guard.probing());
    guard.on_paused();
    EXPECT_FALSE(guard.probing());
    EXPECT_FALSE(guard.known());  // a cancelled probe decides nothing

    health.answer(200, R"({"ready":true})");
    clock.advance(100);  // well inside the 5 s spacing
    // Only 100 of the 5000 ms have passed, so an ordinary check would not probe yet. Resuming
    // does.
    guard.on_resumed();
    ASSERT_TRUE(restored.wait(3000));
    EXPECT_TRUE(guard.online());
    // The pause was not taken for a lost connection, so restored is the first signal.
    EXPECT_TRUE(lost.isEmpty());
}

TEST_F(InternetGuardTest, TheRealServerHealthProbeSaysOnline) {
    testing::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    plugin.internet = false;
    InternetGuard guard;
    QSignalSpy restored(&guard, &InternetGuard::restored);
    // The added slash must not end up doubled: the health address checked below has a single one
    // before healthz.
    guard.start(server.origin() + "/");
    ASSERT_TRUE(restored.wait(3000));
    EXPECT_TRUE(guard.online());
    EXPECT_EQ(guard.health_url(), server.origin() + "/healthz");
}

}  // namespace
}  // namespace kovrat
