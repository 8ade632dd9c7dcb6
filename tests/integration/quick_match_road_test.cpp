#include "core/catalog/remote_market.h"
#include "engine/loop/application_notices.h"
#include "engine/loop/frame_loop.h"
#include "match/cards/match_player_card.h"
#include "online/voice/eos_voice_service.h"
#include "platform/phone_os.h"
#include "services/quick_match_client.h"
#include "menu/match_found.h"
#include "menu/match_search.h"
#include "menu/matchmaking_shell.h"
#include "shell/main_controller.h"
#include "shell/match_hud.h"
#include "shell/screen_print.h"
#include "shell/quick_match_road.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/terms_acceptance.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// One headless device: its own key, frame loop and main controller, pointed at the test's server.
struct Device : kovrat::testing::NamedPhone {
    using NamedPhone::NamedPhone;
    QuickMatchClient &queue() const { return controller->existing_road()->queue; }
};

class QuickMatchRoadTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start({"--queue-intro-ms", "800", "--queue-match-seconds", "3"})) << server.output().toStdString();
        for (Device *d : {&ana, &bora}) {
            ASSERT_NO_FATAL_FAILURE(kovrat::testing::pass_username_gate(*d->controller, server.origin(), QStringLiteral("quick"),
                                                                        d->username, [&](auto done) { return until(done); }));
            ASSERT_TRUE(until([&] { return d->controller->screen() == Screen::QUICK_MATCH; }));
            // The name the queue sends is the display name, which the test sets back to its own.
            d->controller->set_display_name_for_test(d->nickname);
        }
        ASSERT_TRUE(until([&] { return ana.queue().available() && bora.queue().available(); }));
    }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 8000) {
        return kovrat::testing::frames_until({&ana.loop, &bora.loop}, done, limit_ms);
    }

    ServerProcess server;
    Device ana{QStringLiteral("Ana"), QStringLiteral("Ana_10")};
    Device bora{QStringLiteral("<b>Bora</b>"), QStringLiteral("Bora_10")};
};

// Both players press the quick match page's search, see the search overlay over the page, accept the offer on
// the offer overlay, see the match intro with both names, play the server's match through the online driver
// to its end and land on the result page.
TEST_F(QuickMatchRoadTest, TwoDevicesQueueAcceptPlayAndSeeTheResult) {
    ASSERT_TRUE(ana.controller->quick_search(1));
    MatchmakingShell &shell = *ana.controller->matchmaking_shell();
    ASSERT_TRUE(until([&] { return ana.queue().phase() == u"searching"; }));
    EXPECT_FALSE(shell.isHidden());
    EXPECT_FALSE(shell.search->isHidden()) << "the quick match page shows its search overlay";
    EXPECT_EQ(shell.search->title->text(), QStringLiteral("MAÇ ARANIYOR"));
    EXPECT_TRUE(shell.found->isHidden());
    auto *search = ana.controller->pages().page()->findChild<QPushButton *>("QuickMatchSearch");
    ASSERT_TRUE(search);
    EXPECT_FALSE(search->isEnabled()) << "one search at a time";
    // On another page the search runs on under the travel bar.
    ana.controller->menu();
    ASSERT_TRUE(until([&] { return !shell.bar->isHidden(); }));
    EXPECT_TRUE(shell.search->isHidden());
    shell.return_button->click();
    EXPECT_EQ(ana.controller->screen(), Screen::QUICK_MATCH);
    bora.controller->pages().page()->findChild<QPushButton *>("QuickMatchSearch")->click();
    ASSERT_TRUE(until([&] { return ana.controller->offer_shown() && bora.controller->offer_shown(); }))
        << ana.queue().description().toStdString();
    EXPECT_EQ(ana.queue().state().value("total"), 2);
    EXPECT_TRUE(shell.search->isHidden()) << "the offer takes the search's place";
    EXPECT_EQ(shell.found->count_label->text(), QStringLiteral("0 / 2 OYUNCU HAZIR"));
    for (Device *d : {&ana, &bora}) d->controller->matchmaking_shell()->found->accept_button->click();
    ASSERT_TRUE(until([&] {
        return ana.controller->screen() == Screen::MATCH_INTRO && bora.controller->screen() == Screen::MATCH_INTRO;
    }));
    EXPECT_FALSE(ana.controller->offer_shown()) << "the offer overlay goes with the offer";
    EXPECT_TRUE(shell.isHidden()) << "nothing of the queue lies over the match intro";
    // The cards of the intro on show: each room view (the members' styles among them) draws it afresh.
    QStringList names;
    for (const MatchPlayerCard *card : ana.controller->pages().page()->findChildren<MatchPlayerCard *>()) {
        names.append(card->name_label()->text());
        EXPECT_EQ(card->name_label()->textFormat(), Qt::PlainText);
    }
    names.sort();
    EXPECT_EQ(names, QStringList({"<b>Bora</b>", "Ana"}));

    ASSERT_TRUE(until([&] { return ana.controller->is_playing() && bora.controller->is_playing(); }));
    EXPECT_FALSE(ana.controller->is_offline());
    EXPECT_TRUE(ana.controller->is_queue_match());
    for (Device *d : {&ana, &bora}) {
        EXPECT_EQ(d->controller->match_hud()->note(), QString()) << "an online player's HUD names no offline training";
    }
    ASSERT_NE(ana.controller->voice_service(), nullptr);
    EXPECT_EQ(ana.controller->voice_service()->simulation, ana.controller->simulation()) << "the voice chat sees the discs";
    ASSERT_TRUE(until([&] { return ana.controller->screen() == Screen::MATCH_RESULT && bora.controller->screen() == Screen::MATCH_RESULT; },
                      20000));
    for (Device *d : {&ana, &bora}) {
        EXPECT_FALSE(d->controller->is_playing());
        EXPECT_EQ(d->controller->voice_service()->simulation, nullptr);
        EXPECT_EQ(d->controller->last_match_result().value("queue"), true);
        const QVariantList &entries = d->controller->match_journal().entries;
        EXPECT_TRUE(std::any_of(entries.cbegin(), entries.cend(),
                                [](const QVariant &entry) { return entry.toMap().value("source") == "server"; }))
            << "the server match is in the local history";
    }
    ana.controller->close_result();
    EXPECT_EQ(ana.controller->screen(), Screen::QUICK_MATCH) << "closing the result goes back to the queue";
}

// A decline on the offer overlay ends the offer: the decliner's page shows the cooldown with its search
// button off, the one who accepted searches on.
TEST_F(QuickMatchRoadTest, ADeclinedOfferSendsTheDeclinerIntoItsCooldown) {
    for (Device *d : {&ana, &bora}) ASSERT_TRUE(d->controller->quick_search(1));
    ASSERT_TRUE(until([&] { return ana.controller->offer_shown() && bora.controller->offer_shown(); }));
    ana.controller->matchmaking_shell()->found->accept_button->click();
    ASSERT_TRUE(until([&] { return ana.queue().state().value("accepted").toBool(); }));
    bora.controller->matchmaking_shell()->found->decline_button->click();
    EXPECT_FALSE(bora.controller->offer_shown()) << "a decline takes the offer away at once";
    ASSERT_TRUE(until([&] { return bora.queue().phase() == u"idle" && ana.queue().phase() == u"searching"; }));
    EXPECT_FALSE(bora.controller->offer_shown());
    EXPECT_GT(bora.queue().cooldown_ms(), 0);
    auto *search = bora.controller->pages().page()->findChild<QPushButton *>("QuickMatchSearch");
    ASSERT_TRUE(search);
    EXPECT_FALSE(search->isEnabled());
    const QLabel *status = bora.controller->pages().page()->findChild<QLabel *>("QuickMatchStatus");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->text().startsWith(u"Yeni arama için")) << status->text().toStdString();
    EXPECT_FALSE(ana.controller->pages().page()->findChild<QPushButton *>("QuickMatchCancel")->isHidden())
        << "the one who accepted may still cancel its search";
}

// Two players' windows on one desktop: the second one taken into use takes the focus from the first, and the
// first one's search must go on to the offer. On a phone a lost focus is the app left, which stops the search,
// as a pause does everywhere.
TEST_F(QuickMatchRoadTest, OnADesktopALostFocusKeepsTheSearchAndAPauseStopsIt) {
    ApplicationNotices notices;
    ana.controller->watch(&notices);
    struct Case {
        const char *label;
        bool phone;
        Qt::ApplicationState state;
    };
    const Case cases[] = {
        {"a desktop window hidden", false, Qt::ApplicationHidden},
        {"a phone's app losing the focus", true, Qt::ApplicationInactive},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(ana.controller->quick_search(1)) << c.label;
        ASSERT_TRUE(until([&] { return ana.queue().phase() == u"searching"; })) << c.label;
        PhoneOs::force(c.phone);
        notices.handle_application_state(c.state);
        PhoneOs::force(std::nullopt);
        EXPECT_TRUE(until([&] { return ana.queue().phase() == u"idle"; })) << c.label;
        notices.handle_application_state(Qt::ApplicationActive);
    }

    ASSERT_TRUE(ana.controller->quick_search(1));
    ASSERT_TRUE(until([&] { return ana.queue().phase() == u"searching"; }));
    notices.handle_application_state(Qt::ApplicationInactive);
    ASSERT_TRUE(bora.controller->quick_search(1));
    ASSERT_TRUE(until([&] { return ana.controller->offer_shown() && bora.controller->offer_shown(); }))
        << ana.queue().description().toStdString();
    EXPECT_EQ(ana.queue().phase(), u"offer") << "the offer was not declined on the player's behalf";
}

}  // namespace
}  // namespace kovrat
