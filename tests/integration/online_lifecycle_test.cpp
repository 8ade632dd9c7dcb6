#include "core/base/config_document.h"
#include "core/catalog/remote_market.h"
#include "engine/loop/application_notices.h"
#include "engine/loop/frame_loop.h"
#include "online/server/dedicated_connection.h"
#include "platform/phone_os.h"
#include "services/quick_match_client.h"
#include "pages/result_page.h"
#include "menu/match_found.h"
#include "menu/matchmaking_shell.h"
#include "shell/main_controller.h"
#include "shell/screen_print.h"
#include "shell/match_hud.h"
#include "shell/quick_match_road.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/wait_until.h"
#include "support/terms_acceptance.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// One phone: its own folder (device key, settings file, match history), frame loop and main controller. The
// controller can be killed (destroyed without leaving anything) and started again on the same folder.
struct Phone {
    explicit Phone(const QString &username) : username(username) { start(); }
    void start() {
        controller = kovrat::testing::start_controller(market, loop, folder.filePath("device.key"), [this](MainController &c) {
            c.use_files(folder.filePath("settings.cfg"), folder.filePath("history.json"));
        });
        controller->watch(&notices);
    }
    void kill() { controller.reset(); }
    QVariantMap stored(const char *key) const {
        ConfigDocument cfg;
        SettingsFile(folder.filePath("settings.cfg")).load(cfg);
        return cfg.value(QStringLiteral("match_recovery"), QString::fromLatin1(key)).toMap();
    }
    QVariantList outcomes() const {
        ConfigDocument cfg;
        SettingsFile(folder.filePath("settings.cfg")).load(cfg);
        return cfg.value(QStringLiteral("match_recovery"), QStringLiteral("outcomes")).toList();
    }
    QuickMatchRoad &road() const { return *controller->existing_road(); }

    QString username;
    QTemporaryDir folder;
    RemoteMarket market;
    FrameLoop loop;
    ApplicationNotices notices;
    std::unique_ptr<MainController> controller;
};

class OnlineLifecycleTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        PhoneOs::force(true);
        // The match runs on the server's clock while a phone recovers: long enough that a loaded machine's
        // slow recovery still finds it running.
        ASSERT_TRUE(server.start({"--queue-intro-ms", "600", "--queue-match-seconds", "30"}))
            << server.output().toStdString();
        for (Phone *p : {&ana, &bora}) {
            ASSERT_NO_FATAL_FAILURE(kovrat::testing::pass_username_gate(*p->controller, server.origin(), QStringLiteral("quick"),
                                                                        p->username, [&](auto done) { return until(done); }));
            ASSERT_TRUE(until([&] { return p->controller->screen() == Screen::QUICK_MATCH; }));
        }
        ASSERT_TRUE(until([&] { return ana.road().queue.available() && bora.road().queue.available(); }));
    }
    void TearDown() override {
        PhoneOs::force(std::nullopt);
        TempDataDir::TearDown();
    }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 8000) {
        return kovrat::testing::frames_until([&] {
            for (Phone *p : {&ana, &bora}) {
                if (p->controller) p->loop.run_frame();
            }
        }, done, limit_ms);
    }
    void wait(qint64 ms) { until([] { return false; }, ms); }
    // Both phones search 1v1, accept the offer, see the match intro and enter the server's match.
    void play_a_match() {
        for (Phone *p : {&ana, &bora}) ASSERT_TRUE(p->controller->quick_search(1));
        ASSERT_TRUE(until([&] { return ana.controller->offer_shown() && bora.controller->offer_shown(); }));
        for (Phone *p : {&ana, &bora}) p->controller->matchmaking_shell()->found->accept_button->click();
        ASSERT_TRUE(until(kovrat::testing::each_seen({[&] { return ana.controller->screen() == Screen::MATCH_INTRO; },
                                                      [&] { return bora.controller->screen() == Screen::MATCH_INTRO; }})));
        ASSERT_TRUE(until([&] { return ana.controller->is_playing() && bora.controller->is_playing(); }));
        room = ana.road().lobby.view.value("id").toString();
        ASSERT_FALSE(room.isEmpty());
    }
    qint64 ticks(const Phone &p) const { return p.controller->simulation() ? p.controller->simulation()->tick : -1; }

    ServerProcess server;
    Phone ana{QStringLiteral("Ana_20")};
    Phone bora{QStringLiteral("Bora_20")};
    QString room;
};

// The whole road with a trip to the background: a started queue match writes its recovery hint; ten seconds
// into it one phone goes to the background for five seconds, its socket closes at once and the connection
// brings it back into the same match when it returns; the match ends on its clock, both see the result, the
// hint is gone, and both can search again.
TEST_F(OnlineLifecycleTest, AShortTripToTheBackgroundRecoversAndTheMatchEnds) {
    play_a_match();
    for (Phone *p : {&ana, &bora}) {
        const QVariantMap hint = p->stored("target");
        EXPECT_EQ(hint.value("room").toString(), room);
        EXPECT_EQ(hint.value("actor").toString(), p->road().actor());
        EXPECT_EQ(hint.value("url").toString(), server.origin());
        EXPECT_GT(hint.value("epoch").toLongLong(), 0);
        EXPECT_EQ(hint.value("result_id").toString().size(), 32);
        EXPECT_EQ(DedicatedConnection::match_hint([&] {
                      ConfigDocument cfg;
                      p->controller->settings_store().load(cfg);
                      return cfg;
                  }()),
                  hint)
            << "the hint reads back as a valid one";
    }
    wait(10000);
    ASSERT_TRUE(ana.controller->is_playing());

    ana.notices.handle_application_state(Qt::ApplicationSuspended);
    EXPECT_TRUE(ana.controller->is_application_paused());
    EXPECT_GE(ana.controller->backgrounded_at_ms(), 0);
    EXPECT_FALSE(ana.road().transport.is_authenticated) << "the socket closes at once";
    wait(5000);
    EXPECT_TRUE(ana.controller->is_playing()) << "nothing is torn down while in the background";
    ana.notices.handle_application_state(Qt::ApplicationActive);
    ASSERT_TRUE(until([&] { return ana.road().connection.state == DedicatedConnection::READY; }, 30000));
    EXPECT_TRUE(ana.controller->is_playing());
    EXPECT_EQ(ana.controller->backgrounded_at_ms(), -1);
    EXPECT_EQ(ana.road().lobby.view.value("id").toString(), room) << "back in the same room";
    const qint64 before = ticks(ana);
    ASSERT_TRUE(until([&] { return ticks(ana) > before + 30; }, 15000)) << "snapshots come again";

    ASSERT_TRUE(until([&] {
        return ana.controller->screen() == Screen::MATCH_RESULT && bora.controller->screen() == Screen::MATCH_RESULT;
    }, 45000));
    // The server credits each player's coins and experience for the match, under its result id.
    for (Phone *p : {&ana, &bora}) {
        ASSERT_TRUE(p->controller->result_page_view());
        QLabel *coins = p->controller->result_page_view()->coin_line();
        QLabel *experience = p->controller->result_page_view()->experience_line();
        ASSERT_TRUE(coins && experience);
        EXPECT_TRUE(until([&] { return coins->text().startsWith(u'+') && !experience->isHidden(); }, 8000))
            << coins->text().toStdString() << " / " << experience->text().toStdString();
        EXPECT_TRUE(experience->text().contains(u"XP  ·  Seviye")) << experience->text().toStdString();
    }
    ASSERT_EQ(ana.controller->result_page_view()->friend_rows().size(), 1);
    EXPECT_TRUE(ana.controller->result_page_view()->friend_rows().first().startsWith(u"Bora_20  ·  "))
        << "the co-player is listed";
    for (Phone *p : {&ana, &bora}) {
        EXPECT_TRUE(p->stored("target").isEmpty()) << "a completed match leaves no hint";
        EXPECT_TRUE(p->outcomes().isEmpty()) << "nor an unresolved match";
        EXPECT_EQ(p->controller->last_match_result().value("queue"), true);
    }

    for (Phone *p : {&ana, &bora}) {
        p->controller->close_result();
        EXPECT_EQ(p->controller->screen(), Screen::QUICK_MATCH);
    }
    ASSERT_TRUE(until([&] { return !ana.road().queue.active() && !bora.road().queue.active(); }));
    for (Phone *p : {&ana, &bora}) ASSERT_TRUE(p->controller->quick_search(1));
    EXPECT_TRUE(until([&] { return ana.controller->offer_shown() && bora.controller->offer_shown(); }))
        << "they play again";
}

// A phone killed mid-match keeps its hint; started again, its cold recovery goes straight back into the match.
TEST_F(OnlineLifecycleTest, AKillAndAColdRestartResumeIntoTheMatch) {
    play_a_match();
    wait(1500);
    const QString actor = ana.road().actor();
    ana.kill();
    wait(500);
    EXPECT_TRUE(bora.controller->is_playing()) << "the other phone plays on";

    ana.start();
    ana.controller->set_server_url(server.origin());
    EXPECT_EQ(ana.controller->screen(), Screen::MENU);
    ana.controller->restore_startup_session();
    EXPECT_EQ(ana.controller->screen(), Screen::CONNECTION);
    EXPECT_EQ(ana.controller->login_target(), "match-recovery");
    ASSERT_TRUE(until([&] { return ana.controller->is_playing(); }, 30000))
        << screen_name(ana.controller->screen()).toStdString();
    EXPECT_EQ(ana.controller->screen(), Screen::GAME);
    EXPECT_EQ(ana.road().actor(), actor);
    EXPECT_EQ(ana.road().lobby.view.value("id").toString(), room);
    EXPECT_TRUE(ana.controller->is_queue_match());
    EXPECT_EQ(ana.controller->login_target(), "quick");
    const qint64 before = ticks(ana);
    EXPECT_TRUE(until([&] { return ticks(ana) > before + 30; }, 15000)) << "the resumed match runs";
}

// Roads out of a running queue match that leave it behind: each hands the hint to the forfeit notice (the
// unresolved outcomes) and clears it, so no cold recovery goes back in; the phone lands on the home page.
class LeavingAQueueMatch : public OnlineLifecycleTest {
protected:
    // `landed` checks the phone once it is home, before the start's restore (which opens the connection again
    // to fetch the account quietly).
    void leave_and_check(const std::function<void(Phone &)> &leave, const std::function<void()> &landed = {}) {
        play_a_match();
        const QVariantMap hint = ana.stored("target");
        ASSERT_EQ(hint.value("room").toString(), room);
        leave(ana);
        ASSERT_TRUE(until([&] { return !ana.controller->is_playing() && ana.controller->screen() == Screen::MENU; }));
        EXPECT_TRUE(ana.stored("target").isEmpty());
        EXPECT_TRUE(ana.outcomes().contains(hint)) << "the forfeit notice keeps the match";
        EXPECT_TRUE(ana.controller->last_match_result().isEmpty());
        if (landed) landed();
        ana.controller->restore_startup_session();
        EXPECT_EQ(ana.controller->screen(), Screen::MENU) << "no hint, no cold recovery";
    }
};

TEST_F(LeavingAQueueMatch, ByABackgroundOf31Seconds) {
    leave_and_check([](Phone &p) {
        p.notices.handle_application_state(Qt::ApplicationSuspended);
        const qint64 away = p.controller->backgrounded_at_ms();
        ASSERT_GE(away, 0);
        p.controller->resume_application_for_test(away + 31000);
    }, [this] {
        EXPECT_FALSE(ana.road().transport.is_authenticated) << "the connection is closed, not recovering";
        EXPECT_FALSE(ana.road().reconnecting());
    });
}

TEST_F(LeavingAQueueMatch, ByAWindowCloseRequest) {
    leave_and_check([](Phone &p) { p.controller->handle_back(true); });
}

TEST_F(LeavingAQueueMatch, ByTheLeaveButton) {
    leave_and_check([](Phone &p) { emit p.controller->match_hud()->leave_requested(); });
}

}  // namespace
}  // namespace kovrat
