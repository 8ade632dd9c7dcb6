/*
 * Checks the HUD's text and widget panels: scoreboard, notices, match menu, replacement vote,
 * connection panel, tutorial and touch preview. Scoreboard texts are computed from a simulation or
 * a drill record and compared as strings. The TouchHUD tests attach a HUD to a shown view, push
 * state through setters or the shared simulation, and call process_frame with a frame length and a
 * time in milliseconds, after which the widgets are read. Time comes from those arguments or from
 * a manual clock, so no test waits.
 */
#include "match/hud/match_menu.h"
#include "match/hud/match_scoreboard.h"
#include "match/hud/replacement_vote.h"
#include "match/hud/touch_hud.h"
#include "match/hud/touch_preview.h"

#include "core/records/practice_record.h"
#include "core/sim/goal_record.h"
#include "core/sim/match_simulation.h"
#include "core/base/monotonic_clock.h"
#include "engine/canvas/recording_canvas.h"
#include "kit/ui/widget_look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// The player local is on team 0, red, and bot0 on team 1, blue. Tests rely on these ids when they
// choose a viewer or a scorer.
MatchSimulation two_players(const QString &gameplay = QStringLiteral("classic")) {
    MatchSimulation sim;
    sim.gameplay = gameplay;
    sim.add_player(QStringLiteral("local"), 0);
    sim.add_player(QStringLiteral("bot0"), 1);
    return sim;
}

// Puts the simulation in the state just after a goal without playing one. The team is the side
// that gets the point, so for an own goal it is not the scorer's side, and it must be 0 or 1
// because it indexes the score.
void score(MatchSimulation &sim, qint64 team, const QString &scorer, bool own_goal = false) {
    sim.score[static_cast<size_t>(team)] += 1;
    // The record copies the score, so the increment has to come first, or it would hold the result
    // from before the goal.
    sim.goal_record = GoalRecord{sim.tick, team, scorer, own_goal, sim.score[0], sim.score[1]};
    sim.last_goal = team;
    sim.celebration = 3.5;
}

TEST(HudScoreboard, TextsTable) {
    // The id ghost, used by the assist row, is left out of this map on purpose, so its name falls
    // back to "Oyuncu".
    const QVariantMap names{{"local", "Ali"}, {"bot0", "Bot 1"}};
    struct Case {
        const char *name;
        std::function<void(MatchSimulation &)> setup;
        QString actor;
        bool practice;
        ScoreboardTexts expected;
    };
    // The clock counts down from three minutes, 10800 ticks at 60 a second, and rounds up. At tick
    // 10662 there are 138 ticks left, 2.3 s, shown as 00:03, while tick 12000 is past the end and
    // stays at 00:00.
    const Case cases[] = {
        {"spectator of a classic match", [](MatchSimulation &) {}, "someone", false,
         {"KIRMIZI  0", "03:00", "0  MAVİ", "GECE ARENASI  ·  İZLEYİCİ", "", false}},
        {"player side and 2.3 s left", [](MatchSimulation &s) { s.tick = 10662; s.score = {2, 1}; }, "local", false,
         {"KIRMIZI  2", "00:03", "1  MAVİ", "GECE ARENASI  ·  SENİN TAKIMIN: KIRMIZI", "", false}},
        {"time up and finished", [](MatchSimulation &s) { s.tick = 12000; s.finished = true; }, "bot0", false,
         {"KIRMIZI  0", "00:00", "0  MAVİ", "MAÇ TAMAMLANDI  ·  SENİN TAKIMIN: MAVİ", "", false}},
        {"own goal scorer line", [](MatchSimulation &s) { score(s, 1, "local", true); }, "local", false,
         {"KIRMIZI  0", "03:00", "1  MAVİ", "GECE ARENASI  ·  SENİN TAKIMIN: KIRMIZI", "SON GOL · Ali · Kendi kalesine",
          true}},
        {"assist", [](MatchSimulation &s) { score(s, 0, "local"); s.goal_assist = "ghost"; }, "local", false,
         {"KIRMIZI  1", "03:00", "0  MAVİ", "GECE ARENASI  ·  SENİN TAKIMIN: KIRMIZI", "SON GOL · Ali  /  Asist: Oyuncu",
          true}},
        {"practice overrides everything", [](MatchSimulation &s) { score(s, 0, "local"); }, "local", true,
         {"SERBEST", "∞", "SAHA", "BOTSUZ  ·  SÜRESİZ ANTRENMAN", "SON GOL · Ali", true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new simulation, because setup changes the score, the tick and the goal
        // record.
        MatchSimulation sim = two_players();
        c.setup(sim);
        const ScoreboardTexts t = MatchScoreboard::texts(sim, c.actor, c.practice, names, QStringLiteral("GECE ARENASI"));
        EXPECT_EQ(t.red, c.expected.red);
        EXPECT_EQ(t.clock, c.expected.clock);
        EXPECT_EQ(t.blue, c.expected.blue);
        EXPECT_EQ(t.caption, c.expected.caption);
        EXPECT_EQ(t.scorer, c.expected.scorer);
        EXPECT_EQ(t.scorer_visible, c.expected.scorer_visible);
    }
}

TEST(HudScoreboard, VariantLines) {
    {
        SCOPED_TRACE("penalty always shows the countdown");
        MatchSimulation sim = two_players(QStringLiteral("penalty"));
        // The texts of a variant are read after one step, so that the simulation has had a chance
        // to set up the variant's state.
        sim.step();
        score(sim, 0, "local");
        // The goal stays on record but its celebration is over, so the scorer line has to show the
        // preparation countdown and not the last goal.
        sim.celebration = 0.0;
        const ScoreboardTexts t = MatchScoreboard::texts(sim, "local", false, {}, "X");
        EXPECT_TRUE(t.caption.startsWith(QStringLiteral("PENALTI · ATIŞ 1 · KIRMIZI"))) << t.caption.toStdString();
        EXPECT_TRUE(t.scorer.startsWith(QStringLiteral("HAZIRLIK · "))) << t.scorer.toStdString();
        EXPECT_TRUE(t.scorer_visible);
    }
    {
        SCOPED_TRACE("arena finished without a winner");
        MatchSimulation sim;
        sim.gameplay = QStringLiteral("arena");
        // The ids are local, bot1, bot2 and bot3 here, and all four count towards the "4 OYUNCU"
        // on the blue side.
        for (int i = 0; i < 4; ++i) sim.add_player(i == 0 ? QStringLiteral("local") : QStringLiteral("bot%1").arg(i), i % 2);
        sim.step();
        // Without variant state the texts below would be checked against nothing useful, so the
        // test stops here.
        ASSERT_FALSE(sim.event_state.empty());
        ScoreboardTexts t = MatchScoreboard::texts(sim, "local", false, {}, "X");
        EXPECT_EQ(t.red, QStringLiteral("ARENA"));
        EXPECT_EQ(t.blue, QStringLiteral("4 OYUNCU"));
        EXPECT_EQ(t.caption, QStringLiteral("HERKES TEK · SON KALAN KAZANIR · CAN 3"));
        sim.finished = true;
        // The match ends with no player's id as the winner, which is reported as a draw.
        sim.event_state.insert(QStringLiteral("winner"), QString());
        t = MatchScoreboard::texts(sim, "local", false, {}, "X");
        EXPECT_EQ(t.caption, QStringLiteral("BERABERLİK"));
        EXPECT_FALSE(t.scorer_visible);
    }
    {
        SCOPED_TRACE("dodgeball names the round and who is on the pitch");
        MatchSimulation sim = two_players(QStringLiteral("dodgeball"));
        sim.step();
        // The id watcher belongs to no player, hence the spectator suffix, and each team has its
        // one player on the pitch.
        const ScoreboardTexts t = MatchScoreboard::texts(sim, "watcher", false, {}, "X");
        EXPECT_TRUE(t.caption.startsWith(QStringLiteral("DODGEBALL · RAUND "))) << t.caption.toStdString();
        EXPECT_TRUE(t.caption.endsWith(QStringLiteral("SAHADA 1 / 1 · İZLEYİCİ"))) << t.caption.toStdString();
    }
}

// A drill's plate shows the attempt's clock, the best time and the drill's title (the ring of a dribble), then
// the outcome; in practice it takes the place of the free-practice plate.
TEST(HudScoreboard, DrillPlateShowsTimeRecordAndOutcome) {
    struct Case {
        const char *name;
        const char *drill;
        qint64 ticks, best, stage;
        const char *outcome;
        ScoreboardTexts expected;
    };
    // Ticks become seconds at 60 a second with a decimal comma: 192 gives 3,20 and 754 gives
    // 12,57. A best of 0 means no record yet, and the stage counts from zero, so stage 1 reads as
    // ring 2 of 3.
    const Case cases[] = {
        {"a first shot attempt", "shot", 0, 0, 0, nullptr, {"SÜRE", "0,00 sn", "İLK DENEME", "ŞUT REKORU", "", false}},
        {"a dribble on its second ring", "dribble", 192, 754, 1, nullptr,
         {"SÜRE", "3,20 sn", "REKOR 12,57 sn", "TOP SÜRME REKORU  ·  HALKA 2/3", "", false}},
        {"a failed pass", "pass", 300, 754, 0, PracticeRecord::FAILED,
         {"SÜRE", "5,00 sn", "REKOR 12,57 sn", "Deneme bitti. Yeniden dene.", "", false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings path does not exist, so no stored best time can get into the texts, and the
        // table's values are set by hand afterwards.
        PracticeRecord record(QString::fromLatin1(c.drill), QStringLiteral("/nonexistent/settings.cfg"),
                              QStringLiteral("local"));
        record.ticks = c.ticks;
        record.best = c.best;
        record.stage = c.stage;
        // A row without an outcome is an attempt still running, which keeps the drill's title as
        // its caption. A finished one shows the outcome there instead.
        if (c.outcome != nullptr) {
            record.finished = true;
            record.outcome = QString::fromUtf8(c.outcome);
        }
        const ScoreboardTexts t = MatchScoreboard::drill_texts(record);
        EXPECT_EQ(t.red, c.expected.red);
        EXPECT_EQ(t.clock, c.expected.clock);
        EXPECT_EQ(t.blue, c.expected.blue);
        EXPECT_EQ(t.caption, c.expected.caption);
        EXPECT_FALSE(t.scorer_visible);
    }

    MatchSimulation sim;
    sim.practice = true;
    sim.add_player(QStringLiteral("local"), 0);
    score(sim, 0, "local");  // a goal's scorer line gives way to the drill too
    MatchScoreboard board;
    // With no drill set, practice shows the free-practice plate, whose clock is endless.
    board.refresh(&sim, "local", true);
    EXPECT_EQ(board.shown().clock, QStringLiteral("∞"));
    PracticeRecord record(QStringLiteral("shot"), QStringLiteral("/nonexistent/settings.cfg"), QStringLiteral("local"));
    record.ticks = 754;
    // The board keeps what it is given here but does not show it until the next refresh.
    board.drill = MatchScoreboard::drill_texts(record);
    board.refresh(&sim, "local", true);
    EXPECT_EQ(board.shown().clock, QStringLiteral("12,57 sn"));
    EXPECT_EQ(board.shown().caption, QStringLiteral("ŞUT REKORU"));
    EXPECT_FALSE(board.shown().scorer_visible);
    board.refresh(&sim, "local", false);  // outside practice a drill never shows
    EXPECT_EQ(board.shown().red, QStringLiteral("KIRMIZI  1"));
}

TEST(HudNotices, KickoffCountdownAndEventPanel) {
    MatchSimulation sim = two_players();
    sim.kickoff_team = 1;
    sim.kickoff_until = sim.tick + 450;
    ASSERT_TRUE(sim.kickoff_active());
    EXPECT_EQ(TouchHUD::kickoff_countdown(&sim), 0);  // nothing for the first 4.5 s
    // Seconds are rounded up, so the count never shows 0 while the kickoff still runs: 180 ticks
    // give 3, 61 give 2 and a single tick gives 1.
    sim.kickoff_until = sim.tick + 180;
    EXPECT_EQ(TouchHUD::kickoff_countdown(&sim), 3);
    sim.kickoff_until = sim.tick + 61;
    EXPECT_EQ(TouchHUD::kickoff_countdown(&sim), 2);
    sim.kickoff_until = sim.tick + 1;
    EXPECT_EQ(TouchHUD::kickoff_countdown(&sim), 1);

    QWidget view;
    view.resize(1280, 720);
    // In Qt a child is visible only if its ancestors are too, so without showing the view the
    // isVisible() checks below would fail.
    view.show();
    TouchHUD hud;
    hud.set_sim(&sim);
    hud.attach(&view);
    sim.kickoff_until = sim.tick + 120;
    // 120 ticks are left, exactly two seconds, and the kickoff belongs to team 1, so the detail
    // names blue.
    hud.process_frame(0.016, 1000);
    EXPECT_TRUE(hud.widgets().event_panel->isVisible());
    EXPECT_EQ(hud.widgets().event_title->text(), QStringLiteral("SANTRA · 2"));
    EXPECT_EQ(hud.widgets().event_detail->text(), QStringLiteral("Mavi takımın santra süresi"));

    // The kickoff is ended first, so that its countdown does not compete with the goal for the
    // same panel.
    sim.kickoff_until = 0;
    score(sim, 1, "local", true);  // a red player's own goal counts for blue
    hud.process_frame(0.016, 1016);
    EXPECT_EQ(hud.widgets().event_title->text(), QStringLiteral("GOL!  ·  MAVİ · KENDİ KALESİNE"));
    // The detail is cut with an ellipsis when it does not fit the 420 px panel.
    EXPECT_TRUE(hud.widgets().event_detail->text().startsWith(QStringLiteral("0  :  1  ·  Gol atan bilinmiyor")))
        << hud.widgets().event_detail->text().toStdString();
    // Almost four seconds have passed on the HUD's clock, but nothing steps the simulation, so its
    // celebration is still 3.5 and the panel stays up.
    hud.process_frame(0.016, 5000);  // offline: shown for the whole celebration
    EXPECT_TRUE(hud.widgets().event_panel->isVisible());

    // The celebration is cleared because the panel serves both notices, and the result is what is
    // wanted now.
    sim.celebration = 0.0;
    sim.finished = true;
    hud.process_frame(0.016, 6000);
    EXPECT_TRUE(hud.widgets().event_panel->isVisible());
    EXPECT_EQ(hud.widgets().event_title->text(), QStringLiteral("MAVİ KAZANDI"));
    EXPECT_EQ(hud.widgets().event_detail->text(), QStringLiteral("0  :  1"));
}

TEST(HudNotices, OnlineGoalBannerLastsOnly1800Ms) {
    MatchSimulation sim = two_players();
    QWidget view;
    view.resize(1280, 720);
    view.show();
    TouchHUD hud;
    hud.set_online_mode(true);
    hud.set_sim(&sim);
    hud.attach(&view);
    // This frame runs before the goal, so the HUD has seen the match without it and the next frame
    // brings it in as new.
    hud.process_frame(0.016, 0);
    score(sim, 0, "local");
    hud.process_frame(0.016, 100);
    EXPECT_TRUE(hud.widgets().event_panel->isVisible());
    EXPECT_EQ(hud.widgets().event_title->text(), QStringLiteral("GOL!  ·  KIRMIZI"));
    // The goal was first seen at 100 ms, so 1850 ms have passed, more than the banner's 1800. The
    // simulation's celebration is still 3.5, so it is not what hides the panel.
    hud.process_frame(0.016, 1950);
    EXPECT_FALSE(hud.widgets().event_panel->isVisible());
}

TEST(HudPlacement, FollowsTheViewSize) {
    QWidget view;
    view.resize(1280, 720);
    view.show();
    TouchHUD hud;
    hud.attach(&view);
    EXPECT_EQ(hud.map_rect().width(), 220.0);
    // The card is 340 px wide and centred: its left edge is at 470 here and at 330 in the narrower
    // view below.
    EXPECT_EQ(hud.widgets().score_card->geometry().topLeft(), QPoint((1280 - 340) / 2, 18));
    // No frame is processed after this, so the HUD has to follow the view's resize by itself.
    view.resize(1000, 600);
    EXPECT_EQ(hud.size(), QSizeF(1000, 600));
    EXPECT_EQ(hud.map_rect().width(), 190.0);
    // The icon hangs 8 px below the map, so it moves up when the map shrinks and has to be placed
    // after it.
    EXPECT_EQ(hud.widgets().settings_icon->geometry().topLeft(), QPoint(1000 - 76, static_cast<int>(hud.map_rect().bottom()) + 8));
    EXPECT_EQ(hud.widgets().score_card->geometry().topLeft(), QPoint((1000 - 340) / 2, 18));
}

TEST(HudToolsButton, LabelByMode) {
    struct Case {
        bool online, voice, practice;
        const char *label;
        bool visible;
    };
    // In the last row the button keeps its text but is hidden, because an online match without
    // voice offers nothing there. Practice and voice each choose their own label.
    const Case cases[] = {
        {false, false, false, "Kontroller", true},
        {false, false, true, "Ayarlar", true},
        {true, true, false, "Ses", true},
        {true, false, false, "Kontroller", false},
    };
    for (const Case &c : cases) {
        QWidget view;
        view.resize(1280, 720);
        view.show();
        TouchHUD hud;
        hud.set_online_mode(c.online);
        hud.set_match_voice_allowed(c.voice);
        hud.set_practice_mode(c.practice);
        // The modes are set before the widgets are attached, so the first layout must already
        // respect them.
        hud.attach(&view);
        EXPECT_EQ(hud.widgets().tools_button->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(hud.widgets().tools_button->isVisible(), c.visible) << c.label;
        // The microphone follows the voice permission alone and the reset button follows practice
        // alone.
        EXPECT_EQ(hud.widgets().mic_icon->isVisible(), c.voice);
        EXPECT_EQ(hud.widgets().reset_button->isVisible(), c.practice);
    }
}

// The spectators stand in the order they came into the room, not in the order of their ids.
TEST(HudMatchMenu, SpectatorsKeepTheRoomsArrivalOrder) {
    MatchMenu menu;
    menu.online = true;
    // A QVariantMap is sorted by key, so walking the members would give a1 before b2. The arrival
    // list says the opposite, which is what lets the test tell the two orders apart.
    const QVariantMap members{{"a1", QVariantMap{{"team", 2}, {"name", "Ilk"}}},
                              {"b2", QVariantMap{{"team", 2}, {"name", "Son"}}},
                              {"me", QVariantMap{{"team", 0}, {"name", "Ben"}}}};
    menu.configure_room({{"admin", "me"}, {"members", members}, {"arrival", QVariantList{"me", "b2", "a1"}}}, "me");
    // Team 2 marks a spectator. The player me is on team 0 and is left out although the arrival
    // list holds it.
    ASSERT_EQ(menu.room_spectators.size(), 2);
    EXPECT_EQ(menu.room_spectators[0].first, QStringLiteral("b2"));
    EXPECT_EQ(menu.room_spectators[1].first, QStringLiteral("a1"));
}

TEST(HudMatchMenu, PagesAdminControlsAndRequests) {
    MatchMenu menu;
    menu.resize(1280, 720);
    menu.online = true;
    QSignalSpy pause(&menu, &MatchMenu::pause_requested);
    QSignalSpy restore(&menu, &MatchMenu::restore_requested);
    // One name is longer than the menu allows and the other is missing: the first is cut to 24
    // characters, the second becomes "Oyuncu".
    const QVariantMap members{{"a1", QVariantMap{{"team", 2}, {"name", QString(30, QLatin1Char('x'))}}},
                              {"a2", QVariantMap{{"team", 2}}},
                              {"me", QVariantMap{{"team", 0}, {"name", "Ben"}}}};
    menu.configure_room({{"admin", "me"}, {"paused", true}, {"members", members}, {"matchmaking", true}}, "me");
    EXPECT_FALSE(menu.room_admin);  // a matchmade room never gives admin controls
    // The same room without the matchmaking flag makes its admin an admin again, so the flag was
    // the sole reason for the refusal above.
    menu.configure_room({{"admin", "me"}, {"paused", true}, {"members", members}}, "me");
    ASSERT_TRUE(menu.room_admin);
    ASSERT_EQ(menu.room_spectators.size(), 2);
    EXPECT_EQ(menu.room_spectators[0].second, QString(24, QLatin1Char('x')));
    EXPECT_EQ(menu.room_spectators[1].second, QStringLiteral("Oyuncu"));
    menu.open();
    auto *toggle = menu.findChild<QPushButton *>(QStringLiteral("ToggleRoomPause"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), QStringLiteral("Maçı sürdür"));
    // The button's name joins the action, the side and the member's id, so this one asks to bring
    // a2 back to the blue team, which is team 1.
    menu.findChild<QPushButton *>(QStringLiteral("RestoreBluea2"))->click();
    toggle->click();
    // The requests are counted after the event loop has run, so a queued signal is counted as
    // well.
    QApplication::processEvents();
    ASSERT_EQ(restore.size(), 1);
    EXPECT_EQ(restore[0][0].toString(), QStringLiteral("a2"));
    EXPECT_EQ(restore[0][1].toInt(), 1);
    ASSERT_EQ(pause.size(), 1);
    // The room is paused, so the toggle asks for the opposite state, false.
    EXPECT_FALSE(pause[0][0].toBool());
    // A resumed room rebuilds the shown menu at once.
    menu.configure_room({{"admin", "me"}, {"paused", false}, {"members", members}}, "me");
    // No events are processed in between, so an old button merely waiting for deleteLater() would
    // still be found here.
    EXPECT_EQ(menu.findChild<QPushButton *>(QStringLiteral("RestoreReda1")), nullptr);

    MatchMenu offline;
    offline.open();
    EXPECT_EQ(offline.findChild<QPushButton *>(QStringLiteral("ToggleRoomPause")), nullptr);
    QStringList texts;
    for (const QLabel *label : offline.findChildren<QLabel *>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Maç menüsü")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Antrenman duraklatıldı.")));
    // One node of each name: the menu's settings button is not the overlay's gear icon.
    EXPECT_EQ(offline.findChildren<QPushButton *>(QStringLiteral("MatchSettings")).size(), 0);
    EXPECT_NE(offline.findChild<QPushButton *>(QStringLiteral("MatchMenuSettings")), nullptr);
}

TEST(HudReplacementVote, States) {
    // The vote is not handed this clock, yet its countdown follows it, so the clock is set up
    // before the vote is made.
    ManualClock clock(1000);
    ReplacementVote vote;
    QSignalSpy chosen(&vote, &ReplacementVote::chosen);
    const QString id(32, QLatin1Char('a'));
    QVariantMap state{{"type", "replacement_vote"}, {"id", id}, {"remaining_ms", 8000}, {"yes", 1}, {"no", 0},
                      {"total", 2}, {"answered", false}, {"closed", false}, {"added", false}};
    vote.refresh(state);
    EXPECT_FALSE(vote.isHidden());
    EXPECT_EQ(vote.tally(), QStringLiteral("Evet 1 · Hayır 0 · 8 sn"));
    // 900 ms of the 8000 are left, and rounding up shows 1 instead of an early 0.
    clock.advance(7100);
    vote.tick();
    EXPECT_EQ(vote.tally(), QStringLiteral("Evet 1 · Hayır 0 · 1 sn"));
    vote.submit(true);
    vote.submit(false);  // a second press after answering emits nothing
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), id);
    EXPECT_TRUE(chosen[0][1].toBool());

    // The vote's state comes from outside: answered locks the buttons and its absence unlocks them
    // again, even after a local press.
    state.insert(QStringLiteral("answered"), true);
    vote.refresh(state);
    EXPECT_FALSE(vote.buttons_enabled());
    state.insert(QStringLiteral("answered"), false);
    vote.refresh(state);
    EXPECT_TRUE(vote.buttons_enabled());
    // This is as long as the whole vote, so the time has run out whichever refresh it is counted
    // from.
    clock.advance(8000);
    vote.tick();
    EXPECT_FALSE(vote.buttons_enabled());  // time is up: locked, still shown
    EXPECT_FALSE(vote.isHidden());
    vote.refresh({});
    EXPECT_TRUE(vote.isHidden());
    // A closed vote stays hidden even though the rest of its state is still filled in.
    state.insert(QStringLiteral("closed"), true);
    vote.refresh(state);
    EXPECT_TRUE(vote.isHidden());
}

TEST(HudHealthOverlay, PingLabelAndPanel) {
    struct Case {
        bool connected;
        int rtt;
        const char *label;
        QColor color;
    };
    // The rows sit on the edges of the colour bands: 60 is still in the first, 61 is already in
    // the second and 100 is in the third. Without a connection the last known time is replaced by
    // a dash.
    const Case cases[] = {
        {true, 60, "Ping 60 ms", QColor(0x82, 0xe6, 0xb0)},
        {true, 61, "Ping 61 ms", QColor(0xf2, 0xce, 0x79)},
        {true, 100, "Ping 100 ms", QColor(0xff, 0x82, 0x91)},
        {false, 80, "Ping —", QColor(0xb2, 0xd3, 0xdf)},
    };
    for (const Case &c : cases) {
        QWidget view;
        view.resize(1280, 720);
        view.show();
        TouchHUD hud;
        QVariantMap source{{"link", QVariantMap{{"rtt_ms", c.rtt}, {"variation_ms", 4}}},
                           {"age", 100},
                           {"connected", c.connected},
                           {"local", false},
                           {"mode", "Ayrı sunucu"}};
        // The provider holds a reference to source, so the values inserted further down reach the
        // panel at the next refresh.
        hud.set_health_provider([&source] { return source; });
        hud.attach(&view);
        hud.process_frame(0.016, 1000);
        EXPECT_EQ(hud.widgets().ping_label->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(WidgetLook::text_color(hud.widgets().ping_label).rgb(), c.color.rgb()) << c.label;
        if (!c.connected) {
            EXPECT_EQ(hud.widgets().health_title->text(), QStringLiteral("Bağlantı yeniden kuruluyor"));
            EXPECT_EQ(WidgetLook::text_color(hud.widgets().health_title).rgb(), QColor(0xff, 0x8b, 0x94).rgb());
        }
        // The ping label opens the panel; "Maça dön" closes it.
        auto *ping = hud.widgets().ping_label->parentWidget();
        // The label itself takes no clicks in this check: its parent has to be a button, and that
        // is what is pressed.
        ASSERT_NE(qobject_cast<QAbstractButton *>(ping), nullptr);
        qobject_cast<QAbstractButton *>(ping)->click();
        EXPECT_TRUE(hud.health_shown());
        // The open panel must hold back play input, or the same presses would also move the
        // player.
        EXPECT_TRUE(hud.blocks_play_input());
        // A finished match outranks a lost connection: the last row is still disconnected here and
        // expects the same title as the others. A local match has no network, so its figures give
        // way to plain words.
        source.insert(QStringLiteral("local"), true);
        source.insert(QStringLiteral("finished"), true);
        hud.refresh_health();
        EXPECT_EQ(hud.widgets().health_title->text(), QStringLiteral("Maç sona erdi"));
        EXPECT_EQ(hud.widgets().health_hint->text(), QStringLiteral("Lobiye dönülüyor."));
        EXPECT_TRUE(hud.widgets().health_detail->text().contains(QStringLiteral("Gidiş-dönüş: Bu cihaz yönetiyor")));
        EXPECT_TRUE(hud.widgets().health_detail->text().contains(QStringLiteral("Son oyun verisi: Yerel simülasyon")));
        EXPECT_TRUE(hud.close_overlay());
        EXPECT_FALSE(hud.health_shown());
    }
    // No health provider is set, so no ping label is made and opening the panel does nothing.
    TouchHUD offline;
    QWidget view;
    offline.attach(&view);
    offline.open_health();
    EXPECT_EQ(offline.widgets().ping_label, nullptr);
    EXPECT_FALSE(offline.health_shown());
}

TEST(HudTutorial, StagesAdvanceOnceAndShowTheirControls) {
    MatchSimulation sim = two_players();
    sim.practice = true;
    QWidget view;
    view.resize(1280, 720);
    view.show();
    TouchHUD hud;
    hud.set_guided_training(true);
    hud.set_practice_mode(true);
    hud.set_sim(&sim);
    hud.attach(&view);
    // The movement step is given a starting point, here where the player stands, so no distance
    // has been covered yet.
    hud.reset_tutorial_position(sim.players.find("local")->position);
    // At the first stage the guide hides the controls it has not explained yet.
    EXPECT_FALSE(hud.widgets().menu_button->isVisible());
    EXPECT_FALSE(hud.widgets().camera_button->isVisible());
    EXPECT_TRUE(hud.widgets().guide_panel->isVisible());
    EXPECT_EQ(hud.widgets().guide_panel->objectName(), QStringLiteral("PracticeGuidePanel"));
    hud.process_frame(0.016, 0);
    EXPECT_EQ(hud.widgets().guide_title->text(), QStringLiteral("HAREKET"));
    // The camera step names the gesture that turns the camera here: the mouse's right button on a desktop, the
    // free side's drag on the phone.
    hud.set_tutorial_stage(1);
    // The layout has its stick on the left, so the phone's text names the right side as the free
    // one.
    for (const bool phone : {false, true}) {
        hud.set_mouse_camera(!phone);
        hud.process_frame(0.016, 0);
        EXPECT_EQ(hud.widgets().guide_title->text(), QStringLiteral("KAMERA"));
        EXPECT_EQ(hud.widgets().guide_detail->text(), phone ? QStringLiteral("Sağ boş alanda sürükleyerek kamerayı çevir.")
                                                  : QStringLiteral("Farenin sağ tuşunu basılı tutup sürükleyerek kamerayı çevir."));
    }
    // The stage is set directly, so the controls are refreshed by hand before they are read.
    hud.set_tutorial_stage(3);
    hud.refresh_tutorial_controls();
    EXPECT_TRUE(hud.widgets().camera_button->isVisible());
    hud.advance_tutorial(3);
    // The argument is the stage that was completed. The HUD is already at 4, so a second report
    // for 3 no longer matches and is ignored.
    hud.advance_tutorial(3);  // a repeated report cannot skip a stage
    EXPECT_EQ(hud.guide().stage, 4);
    EXPECT_FALSE(hud.widgets().camera_button->isVisible());
    EXPECT_TRUE(hud.widgets().settings_icon->isVisible());
    hud.advance_tutorial(4);
    hud.process_frame(0.016, 16);
    EXPECT_EQ(hud.widgets().guide_title->text(), QStringLiteral("REHBER TAMAM"));
    // The spy is made after the last stage is done, so it counts just the signal that the click
    // sends.
    QSignalSpy finished(&hud, &TouchHUD::tutorial_finished);
    ASSERT_TRUE(hud.widgets().guide_next->isVisible());
    hud.widgets().guide_next->click();
    EXPECT_EQ(finished.size(), 1);
}

TEST(HudTouchPreview, ScaleDragAndRelease) {
    TouchPreview preview;
    preview.resize(640, 400);
    // The scale is the smaller of 640 / 1280 and 400 / 720, so 0.5. The drawn area is then 360 px
    // high, and the spare 40 px are split into 20 above and 20 below.
    EXPECT_DOUBLE_EQ(preview.scale_factor(), 0.5);
    EXPECT_EQ(preview.origin(), QPointF(0, 20));
    // The shot button at (1140, 595) in reference space: no drag, not consumed.
    EXPECT_FALSE(preview.pointer_button(QPointF(570, 20 + 297.5), true));
    // The refused press must leave no state behind, or the next move would drag a stick that
    // nobody holds.
    EXPECT_FALSE(preview.dragging);
    preview.layout.stick_scale = 0.7;
    ASSERT_TRUE(preview.pointer_button(QPointF(100, 300), true));
    EXPECT_TRUE(preview.dragging);
    // 28 px on the widget are divided by the scale of 0.5, and the stick scale of 0.7 set above
    // decides how far full deflection is.
    EXPECT_TRUE(preview.pointer_motion(QPointF(100 + 28, 300)));  // 56 reference px: full deflection
    EXPECT_NEAR(preview.movement.x(), 1.0, 1e-9);
    EXPECT_TRUE(preview.pointer_button(QPointF(128, 300), false));
    // Letting go has to bring the stick back to the centre, or the preview would show it still
    // pushed.
    EXPECT_EQ(preview.movement, QPointF());
    RecordingCanvas canvas;
    preview.draw(canvas);
    EXPECT_TRUE(canvas.texts().contains(QStringLiteral("KONTROL ÖNİZLEMESİ")));
    EXPECT_TRUE(canvas.texts().contains(QStringLiteral("Sağda sürükle: kamera")));
}

}  // namespace
}  // namespace kovrat
