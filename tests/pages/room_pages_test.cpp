/*
 * Exercises the room browser, the join and creation pages and the room lobby as widgets, with no
 * server behind them. A test builds a page in the fixture's root, feeds it data or drives its
 * named controls, then reads labels, the options to be sent or the signals caught by a spy. The
 * fixture keeps the market, catalog and kit that the pages use, and root owns the widget tree.
 * Redraws release old widgets late, so lookups settle pending deletions before they search the
 * tree.
 */
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "pages/page_parts.h"
#include "pages/room_browser_page.h"
#include "pages/room_create_page.h"
#include "pages/room_join_page.h"
#include "menu/lobby_screen.h"
#include "pages/room_lobby_page.h"
#include "shell/page_kit.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

// The ids sort as ME, ANA, BORA, which is also the order a QVariantMap walks them. Tests of
// arrival order use another order, so that sorted keys cannot pass by accident.
const QString ME = QString(32, QLatin1Char('a'));
const QString ANA = QString(32, QLatin1Char('b'));
const QString BORA = QString(32, QLatin1Char('c'));
const QString ROOM = QString(24, QLatin1Char('d'));

// One page in its own frame, freed with the fixture.
struct Pages : ::testing::Test {
    // Member order matters: the catalog is built from the market, and root comes last so that its
    // widgets are destroyed before the catalog, kit and market.
    RemoteMarket market;
    CosmeticCatalog catalog{market};
    PageKit kit;
    std::unique_ptr<QWidget> root;
    PageKit::Frame frame(const QString &title = QStringLiteral("SAYFA")) {
        PageKit::Frame made = kit.frame(title, QString(), [] {});
        // A second call deletes the earlier tree, and with it a page that tree owns; pointers into
        // it must not be used afterwards.
        root.reset(made.root);
        root->resize(1280, 720);
        return made;
    }
    // Frees the widgets a redraw gave up, so that lookups see only the page as it stands.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Tests isHidden() and not isVisible(): most tests never show root, so isVisible() would be
    // false for every label. A label inside a hidden parent is still listed, since only its own
    // flag is read.
    QStringList texts() const {
        settle();
        QStringList out;
        for (const QLabel *label : root->findChildren<QLabel *>()) {
            if (!label->isHidden()) out << label->text();
        }
        return out;
    }
    template <typename T>
    T *named(const QString &name) const {
        // Settles first, or a widget replaced by a redraw could be returned in place of its
        // successor. The result is null when no descendant has both the name and the type.
        settle();
        return root->findChild<T *>(name);
    }
};

// Rows share one id, so the tests tell rooms apart by name. The defaults describe an open public
// room with 1 of 4 places taken.
QVariantMap row(const QString &name, qint64 size, qint64 count = 1, const QString &visibility = "public",
                qint64 capacity = 4) {
    return {{"id", ROOM}, {"name", name}, {"visibility", visibility}, {"size", size}, {"count", count},
            {"capacity", capacity}, {"gameplay", "classic"}, {"arena_theme", "classic"}};
}

// ---------------------------------------------------------------------------------------------------------
// Room browser

using RoomBrowser = Pages;

TEST_F(RoomBrowser, ShowsTheNamedControlsAndTellsAnEmptyListFromAFilteredOne) {
    RoomBrowserPage::Inputs inputs;
    inputs.quick_available = true;
    RoomBrowserPage page(inputs, catalog, kit, frame());
    for (const char *name : {"RoomSearch", "RoomModeFilter", "RoomRefresh", "RoomCreateOpen", "RoomQuickMatch",
                             "RoomJoinByCode", "RoomList"}) {
        EXPECT_TRUE(root->findChild<QWidget *>(name)) << name;
    }
    EXPECT_FALSE(named<QWidget>("RoomReconnect")) << "shown only while the server lobby cannot send";
    EXPECT_EQ(named<QComboBox>("RoomModeFilter")->count(), 6);
    QSignalSpy status(&page, &RoomBrowserPage::status);
    // render() returns the number of rooms shown. An empty list gets its own wording, separate
    // from the one for a filter that matches nothing.
    EXPECT_EQ(page.render({}), 0);
    EXPECT_TRUE(texts().contains("HENÜZ BİR ODA YOK"));
    page.render({row("xabcx", 2), row("Kale", 3)});
    // Typing filters the rooms already rendered, with no new render() call. The query comes down
    // to "abc", which is inside "xabcx" and not in "Kale".
    named<QLineEdit>("RoomSearch")->setText("  ABC  ");
    EXPECT_EQ(page.shown(), 1) << "anywhere in the name, any case, blanks around the query ignored";
    named<QLineEdit>("RoomSearch")->setText("zzz");
    EXPECT_EQ(page.shown(), 0);
    EXPECT_TRUE(texts().contains("EŞLEŞEN ODA YOK"));
    EXPECT_EQ(status.last()[0].toString(), QStringLiteral("0 oda gösteriliyor · Gecikme henüz ölçülmedi"));
    // The query is cleared before the mode is tried, because "zzz" would go on hiding both rooms.
    // Entry 3 then keeps Kale, of size 3, and drops xabcx, of size 2.
    named<QLineEdit>("RoomSearch")->clear();
    named<QComboBox>("RoomModeFilter")->setCurrentIndex(3);  // 3v3
    EXPECT_EQ(page.shown(), 1);
    EXPECT_EQ(named<QLabel>("RoomCardName")->text(), QStringLiteral("Kale"));
}

TEST_F(RoomBrowser, JoinsOpenRoomsAsksPasswordsAndDisablesFullRooms) {
    RoomBrowserPage::Inputs inputs;
    // The lobby being unavailable brings up the reconnect control but does not stop the cards: the
    // join click below still emits its request.
    inputs.available = false;
    RoomBrowserPage page(inputs, catalog, kit, frame());
    EXPECT_TRUE(named<QWidget>("RoomReconnect"));
    QSignalSpy joins(&page, &RoomBrowserPage::join_requested);
    QSignalSpy passwords(&page, &RoomBrowserPage::password_requested);
    // One row for each kind of card: open, password and full. The last has 8 of 8 places taken, so
    // its count has reached its capacity.
    page.render({row("<b>Açık</b>", 1), row("Gizli", 1, 1, "password"), row("Dolu oda", 4, 8, "public", 8)});
    settle();
    const QList<QPushButton *> buttons = root->findChildren<QPushButton *>("RoomCardJoin");
    ASSERT_EQ(buttons.size(), 3);
    // Each click must raise its own signal and not the other one: the open room asks to join, the
    // password room asks for the password first.
    buttons[0]->click();
    buttons[1]->click();
    EXPECT_EQ(joins.size(), 1);
    EXPECT_EQ(passwords.size(), 1);
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("Dolu"));
    EXPECT_FALSE(buttons[2]->isEnabled());
    settle();
    for (const QLabel *label : root->findChildren<QLabel *>("RoomCardName")) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << "room names are the players' own text";
    }
    const QStringList access = [&] {
        QStringList out;
        for (const QLabel *label : root->findChildren<QLabel *>("RoomCardAccess")) out << label->text();
        return out;
    }();
    EXPECT_TRUE(access[1].endsWith(QStringLiteral("  /  Şifreli")));
    // An unknown visibility value is worded as a private room instead of being shown raw.
    EXPECT_EQ(RoomBrowserPage::room_visibility("nope"), QStringLiteral("Özel oda"));
}

// ---------------------------------------------------------------------------------------------------------
// Join by code and password

using RoomJoin = Pages;

TEST_F(RoomJoin, CodeIsTrimmedBoundedAndRequired) {
    RoomJoinPage page(RoomJoinPage::Kind::Code, QString(), kit, frame());
    QSignalSpy joins(&page, &RoomJoinPage::join_requested);
    QSignalSpy status(&page, &RoomJoinPage::status);
    QLineEdit *field = named<QLineEdit>("RoomJoinCode");
    ASSERT_TRUE(field);
    // Blanks alone count as no code: the page reports it and emits nothing.
    field->setText("   ");
    page.submit();
    EXPECT_EQ(joins.size(), 0);
    EXPECT_EQ(status.last()[0].toString(), QStringLiteral("Oda kodunu gir."));
    // The field itself cuts the text, so 129 characters become 128 before any submit.
    field->setText(QString(129, QLatin1Char('e')));
    EXPECT_EQ(field->text().size(), 128);
    // Blanks around a pasted code are dropped on submit, so the 24 characters of ROOM arrive
    // alone. The second argument is the password, which stays empty when joining by code.
    field->setText("  " + ROOM + " ");
    named<QPushButton>("RoomJoinSubmit")->click();
    named<QPushButton>("RoomJoinSubmit")->click();
    ASSERT_EQ(joins.size(), 2) << "one join for each press";
    EXPECT_EQ(joins[0][0].toString(), ROOM);
    EXPECT_EQ(joins[0][1].toString(), QString());
}

TEST_F(RoomJoin, PasswordGoesAsTypedWithinItsBound) {
    RoomJoinPage page(RoomJoinPage::Kind::Password, ROOM, kit, frame());
    QSignalSpy joins(&page, &RoomJoinPage::join_requested);
    QLineEdit *field = named<QLineEdit>("RoomJoinPassword");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // Three submits follow: empty, with blanks around it, and too long. Unlike a code, a password
    // is neither required nor trimmed, since a blank can be part of it; it is only cut to
    // MAX_PASSWORD. The room is the one given to the constructor.
    page.submit();
    field->setText(" pw ");
    page.submit();
    field->setText(QString(200, QLatin1Char('p')));
    page.submit();
    ASSERT_EQ(joins.size(), 3);
    EXPECT_EQ(joins[0][1].toString(), QString()) << "an empty password is sent: the server decides";
    EXPECT_EQ(joins[1][1].toString(), QStringLiteral(" pw "));
    EXPECT_EQ(joins[2][1].toString().size(), RoomJoinPage::MAX_PASSWORD);
    EXPECT_EQ(joins[2][0].toString(), ROOM);
}

// ---------------------------------------------------------------------------------------------------------
// Room creation

struct RoomCreate : Pages {
    RoomCreatePage *page = nullptr;  // owned by the frame's root
    // Can be called again within a test: frame() deletes the old tree and its page, and page then
    // points to the new one. Without an owns callback the catalog's second arena counts as locked,
    // which LockedStylesCannotBeChosen relies on.
    void open(const QString &gameplay = "classic", qint64 size = 1, const QString &arena = "classic",
              std::function<bool(const QString &, const QString &)> owns = {}) {
        RoomCreatePage::Inputs inputs;
        inputs.gameplay = gameplay;
        inputs.display_name = "Ana";
        inputs.team_size = size;
        inputs.arena = arena;
        inputs.owns = std::move(owns);
        PageKit::Frame made = frame();
        page = new RoomCreatePage(inputs, market, catalog, kit, made);
    }
    // Selects by the stored id and not by the translated text. An id that is not in the picker
    // gives -1, which clears the selection.
    void choose(const QString &gameplay) { page->gameplay()->setCurrentIndex(page->gameplay()->findData(gameplay)); }
    // A combo box keeps its entries in a QStandardItemModel by default, and the flag of a single
    // entry is read there. The index must be a valid row, because item() returns null for others.
    static bool enabled(QComboBox *box, int index) {
        return qobject_cast<QStandardItemModel *>(box->model())->item(index)->isEnabled();
    }
};

TEST_F(RoomCreate, DefaultsAndNamedNodes) {
    open("classic", 2);
    for (const char *name : {"RoomStadium", "RoomFieldSize", "RoomBall", "RoomGameplay", "RoomName", "RoomTeamSize",
                             "RoomVisibility", "RoomPassword", "RoomMinutes", "RoomGoals", "RoomFieldDimensions",
                             "RoomGameplayInfo", "RoomCreate"}) {
        EXPECT_TRUE(root->findChild<QWidget *>(name)) << name;
    }
    const QVariantMap options = page->room_settings();
    EXPECT_EQ(options.value("name"), "Ana odası");
    EXPECT_EQ(options.value("size"), 2);
    EXPECT_EQ(options.value("seconds"), 180);
    EXPECT_EQ(options.value("goals"), 5);
    EXPECT_EQ(options.value("visibility"), "public");
    // Compares counts: an option added to the settings but not to option_order(), or the reverse,
    // fails here.
    EXPECT_EQ(options.keys().size(), RoomCreatePage::option_order().size());
    EXPECT_EQ(page->field_line(), QStringLiteral("32 × 20 m"));
    // The third field size changes length, width and goal together, from 32 × 20 to 48 × 30 with a
    // goal of 10, and both the settings and the text line must follow.
    page->field_size()->setCurrentIndex(2);
    EXPECT_EQ(page->room_settings().value("width").toDouble(), 48.0);
    EXPECT_EQ(page->room_settings().value("goal_width").toDouble(), 10.0);
    EXPECT_EQ(page->field_line(), QStringLiteral("48 × 30 m"));
}

// What each gameplay sends whatever the pickers showed before it.
TEST_F(RoomCreate, GameplaysShapeWhatIsSent) {
    // Sniper and futsal replace the chosen field with their own, while penalty and split keep the
    // 48 × 30 one. Sniper and penalty force one player a side, and split brings five down to
    // three.
    struct Case {
        const char *gameplay;
        qint64 size;
        double width, height, goal_width;
    } cases[] = {{"sniper", 1, 32, 20, 5.0}, {"futsal", 4, 28, 16, 4.5}, {"penalty", 1, 48, 30, 10.0}, {"split", 3, 48, 30, 10.0}};
    for (const Case &c : cases) {
        // A fresh page for each case, so that limits set by one gameplay cannot leak into the
        // next.
        open("classic", 5);
        page->field_size()->setCurrentIndex(2);
        page->team_size()->setCurrentIndex(4);
        // Futsal starts from four a side, the size expected back, so this row checks its field and
        // not a reduction of the team.
        if (QString(c.gameplay) == "futsal") page->team_size()->setCurrentIndex(3);
        choose(c.gameplay);
        const QVariantMap options = page->room_settings();
        EXPECT_EQ(options.value("size").toLongLong(), c.size) << c.gameplay;
        EXPECT_EQ(options.value("width").toDouble(), c.width) << c.gameplay;
        EXPECT_EQ(options.value("height").toDouble(), c.height) << c.gameplay;
        EXPECT_EQ(options.value("goal_width").toDouble(), c.goal_width) << c.gameplay;
    }
    open();
    choose("sniper");
    EXPECT_EQ(page->field_line(), QStringLiteral("32 × 20 m  ·  Takım başına üç kale"));
    // Sniper fixes both values, so their pickers are locked as well as overridden.
    EXPECT_FALSE(page->team_size()->isEnabled());
    EXPECT_FALSE(page->field_size()->isEnabled());
}

TEST_F(RoomCreate, PenaltyAndDodgeballReshapeLengthAndGoals) {
    open();
    // Ten minutes is beyond what penalty allows, so choosing penalty must move the length to 180
    // seconds as well as disable the longer entries.
    page->minutes()->setCurrentIndex(3);  // 10 minutes
    choose("penalty");
    EXPECT_EQ(page->room_settings().value("seconds"), 180);
    EXPECT_TRUE(enabled(page->minutes(), 0));
    EXPECT_TRUE(enabled(page->minutes(), 1));
    EXPECT_FALSE(enabled(page->minutes(), 2));
    // The goals picker is locked and shows the shoot-out rule in place of a number, yet the goals
    // value sent stays at 5.
    EXPECT_FALSE(page->goals()->isEnabled());
    EXPECT_EQ(page->goals()->currentText(), QStringLiteral("3 atış + uzatma"));
    EXPECT_EQ(page->room_settings().value("goals"), 5) << "the server ends a shoot-out by its own rule";
    // Leaving penalty unlocks the longer entries but does not bring back the ten minutes. The
    // goals text returns to the 5 that was kept underneath.
    choose("classic");
    EXPECT_TRUE(enabled(page->minutes(), 4));
    EXPECT_EQ(page->room_settings().value("seconds"), 180);
    EXPECT_EQ(page->goals()->currentText(), QStringLiteral("5 gol"));
    // Dodgeball, in contrast to penalty, really changes the value: 5 goals become 3 rounds, and
    // going back to classic keeps 3 as goals.
    choose("dodgeball");
    EXPECT_EQ(page->goals()->currentText(), QStringLiteral("3 raund"));
    EXPECT_EQ(page->room_settings().value("goals"), 3);
    choose("classic");
    EXPECT_EQ(page->goals()->currentText(), QStringLiteral("3 gol"));
}

TEST_F(RoomCreate, ChecksNamePasswordAndOwnedLooksBeforeCreating) {
    open();
    QSignalSpy creates(page, &RoomCreatePage::create_requested);
    QSignalSpy status(page, &RoomCreatePage::status);
    // A name of blanks is refused, but a valid name is sent exactly as typed: " Oda " keeps its
    // blanks below.
    page->name()->setText("   ");
    page->submit();
    EXPECT_EQ(status.last()[0].toString(), QStringLiteral("Odana bir isim ver."));
    page->name()->setText(" Oda ");
    // The room is still public, so the three characters neither block the creation nor leave the
    // page: the password sent is empty.
    page->password()->setText("abc");
    page->submit();
    ASSERT_EQ(creates.size(), 1) << "a short password counts only for a password room";
    EXPECT_EQ(creates[0][0].toMap().value("password"), QString());
    EXPECT_EQ(creates[0][0].toMap().value("name"), " Oda ");
    // Entry 1 is the password room. The same "abc" is now refused, and four characters pass. The
    // count of two creations at the end also shows that the refused submit emitted nothing.
    page->visibility()->setCurrentIndex(1);
    EXPECT_FALSE(page->password()->isHidden());
    page->submit();
    EXPECT_EQ(status.last()[0].toString(), QStringLiteral("Şifreli oda için en az 4 karakter gir."));
    page->password()->setText("abcd");
    page->submit();
    ASSERT_EQ(creates.size(), 2);
    EXPECT_EQ(creates[1][0].toMap().value("password"), "abcd");
    EXPECT_EQ(status.last()[0].toString(), QStringLiteral("Odan açılıyor…"));
}

TEST_F(RoomCreate, LockedStylesCannotBeChosen) {
    const QStringList arenas = catalog.style_ids("arena");
    // The test takes the second arena as its locked style, and the picker is expected to list
    // arenas in the catalog's order, so index 1 is the same arena in both.
    ASSERT_GE(arenas.size(), 2);
    open("classic", 1, arenas[1]);
    EXPECT_EQ(page->arena()->currentData().toString(), "classic") << "a stadium no longer owned falls back";
    EXPECT_TRUE(page->arena()->itemText(1).endsWith(QStringLiteral(" · Kilitli")));
    EXPECT_FALSE(enabled(page->arena(), 1));
    // This callback grants the second arena alone and answers false even for "classic". The
    // current choice must still stay where it is, while entry 1 becomes selectable.
    page->refresh_style_choices([&](const QString &kind, const QString &id) { return kind == "arena" && id == arenas[1]; });
    EXPECT_TRUE(enabled(page->arena(), 1)) << "a style bought meanwhile unlocks in place";
    EXPECT_EQ(page->arena()->currentData().toString(), "classic") << "the choice survives";
}

// ---------------------------------------------------------------------------------------------------------
// Room lobby

struct RoomLobby : Pages {
    RoomLobbyPage *page = nullptr;  // owned by the frame's root
    // The lobby takes a LobbyScreen in place of a kit frame, so frame() is not used. Root takes
    // over the configured layout before the page is built on it.
    void open() {
        RoomLobbyPage::Inputs inputs;
        inputs.actor = ME;
        auto *layout = new LobbyScreen;
        layout->configure(QStringLiteral("ÖZEL ODA"), QString(), [] {});
        root.reset(layout);
        root->resize(1280, 720);
        page = new RoomLobbyPage(inputs, market, catalog, kit, layout);
    }
    // Teams 0 and 1 are the two sides, and 2 holds the spectators.
    static QVariantMap member(const QString &name, int team, bool ready = false, bool bot = false) {
        return {{"name", name}, {"team", team}, {"ready", ready}, {"disk_skin", "plain"}, {"bot", bot}};
    }
    static QVariantMap view(const QVariantMap &members, const QString &admin = ME, const QVariantList &arrival = {}) {
        QVariantMap out{{"id", ROOM}, {"name", "<i>Oda</i>"}, {"admin", admin}, {"members", members}, {"size", 2},
                        {"seconds", 300}, {"visibility", "password"}, {"gameplay", "classic"}, {"started", false}};
        // The arrival key is left out when empty, so views without it take the fallback order of
        // ordered_members().
        if (!arrival.isEmpty()) out.insert("arrival", arrival);
        return out;
    }
    // Names come in the order of the widget tree, which the tests take as the order of the tiles.
    QStringList member_names() const {
        settle();
        QStringList out;
        for (const QPushButton *name : root->findChildren<QPushButton *>("LobbyMemberName")) out << name->text();
        return out;
    }
};

// The lobby's content lies in the five sections of its tab layout; the footer's audio shortcut opens the voice
// tab, and the status line and footer stay outside the tabs.
TEST_F(RoomLobby, TheContentFillsTheLayoutsFiveSections) {
    open();
    auto *layout = qobject_cast<LobbyScreen *>(root.get());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->active_tab, QStringLiteral("Takımlar"));
    // The number is an index into LobbyScreen::TABS; each node must lie somewhere below the
    // section of that tab.
    const struct {
        const char *node;
        int tab;
    } places[] = {{"LobbyTeams", 0}, {"LobbyDiskSkin", 1}, {"LobbyChatLog", 2}, {"LobbyVoice", 3}, {"LobbyManagement", 4}};
    for (const auto &place : places) {
        auto *node = named<QWidget>(QString::fromLatin1(place.node));
        ASSERT_TRUE(node) << place.node;
        EXPECT_TRUE(layout->sections.value(LobbyScreen::TABS[place.tab])->isAncestorOf(node)) << place.node;
    }
    named<QPushButton>("LobbyAudioShortcut")->click();
    EXPECT_EQ(layout->active_tab, QStringLiteral("Ses"));
    EXPECT_FALSE(layout->sections.value(QStringLiteral("Ses"))->isHidden());
    EXPECT_TRUE(layout->sections.value(QStringLiteral("Takımlar"))->isHidden());
    page->select_tab(4);
    EXPECT_EQ(layout->active_tab, QStringLiteral("Oda"));
    // There are five tabs, so 7 is out of range and must leave the current tab as it is.
    page->select_tab(7);
    EXPECT_EQ(layout->active_tab, QStringLiteral("Oda")) << "no such tab";
    EXPECT_TRUE(named<QWidget>("RoomBodyScroll"));
    EXPECT_FALSE(layout->workspace->isAncestorOf(named<QWidget>("LobbyReady")));
    EXPECT_FALSE(layout->workspace->isAncestorOf(layout->status));
}

TEST_F(RoomLobby, TeamsFollowTheAdmissionOrderAndShowTheRules) {
    open();
    for (const char *name : {"LobbyRulesSummary", "LobbyTeams", "LobbyReady", "LobbyStart", "LobbyHint", "LobbyChatLog",
                             "LobbyManagement", "LobbyInvite", "LobbyAudioShortcut", "LobbyDiskSkin", "LobbyRoomCode",
                             "LobbyVoice"}) {
        EXPECT_TRUE(root->findChild<QObject *>(name)) << name;
    }
    // Sorted keys would list Ana before Bora; the arrival list puts Bora first, and the names must
    // follow it. The star marks the admin and "Sen" the own tile.
    page->render_members(view({{ME, member("Ben", 0)}, {ANA, member("Ana", 2)}, {BORA, member("Bora", 2)}}, ME,
                              {ME, BORA, ANA}),
                         false);
    EXPECT_EQ(member_names(), QStringList({"★ Ben · Sen", "Bora", "Ana"}));
    // The summary is derived from the view: size 2 gives 2v2 and 300 seconds give 5 minutes.
    EXPECT_EQ(named<QLabel>("LobbyRulesSummary")->text(), QStringLiteral("KLASİK  ·  2v2  ·  5 dk  ·  Şifreli"));
    EXPECT_EQ(named<QLabel>("LobbyRoomName")->textFormat(), Qt::PlainText);
    EXPECT_EQ(named<QPushButton>("LobbyJoinTeam0")->text(), QStringLiteral("Takımın"));
    // Two spectators fill the bench, so that button is off, while the empty team 1 can still be
    // joined. That empty side is also what keeps the start disabled.
    EXPECT_EQ(named<QPushButton>("LobbyJoinTeam2")->text(), QStringLiteral("Seyirci yeri dolu"));
    EXPECT_FALSE(named<QPushButton>("LobbyJoinTeam2")->isEnabled());
    EXPECT_TRUE(named<QPushButton>("LobbyJoinTeam1")->isEnabled());
    EXPECT_EQ(named<QLabel>("LobbyHint")->text(), QStringLiteral("İki takımda da en az bir oyuncu olmalı."));
    EXPECT_FALSE(named<QPushButton>("LobbyStart")->isEnabled());
    settle();
    // With two places a side, team 0 has one free and team 1 has two, so three in all. The
    // spectators' bench adds none.
    EXPECT_EQ(root->findChildren<QLabel *>("LobbyFreePlace").size(), 3);
}

TEST_F(RoomLobby, StartNeedsBothTeamsReadyAndTheAdmin) {
    open();
    QSignalSpy actions(page, &RoomLobbyPage::action_requested);
    page->render_members(view({{ME, member("Ben", 0, true)}, {ANA, member("Ana", 1, false)}}), false);
    EXPECT_EQ(named<QLabel>("LobbyHint")->text(), QStringLiteral("Oyuncuların hazır olması bekleniyor."));
    page->render_members(view({{ME, member("Ben", 0, true)}, {ANA, member("Ana", 1, true)}}), false);
    QPushButton *start = named<QPushButton>("LobbyStart");
    EXPECT_TRUE(start->isEnabled());
    // The start text counts the players present, 1v1, and not the room's size of two a side.
    EXPECT_EQ(start->text(), QStringLiteral("Maçı başlat · 1v1"));
    EXPECT_EQ(named<QPushButton>("LobbyReady")->text(), QStringLiteral("Hazırdan çık"));
    start->click();
    named<QPushButton>("LobbyAddBot1")->click();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0][0].toString(), "start");
    EXPECT_EQ(actions[1][0].toString(), "add_bot");
    EXPECT_EQ(actions[1][1].toMap().value("team"), 1);
    // The second argument tells that the connection is being restored. It overrides a lobby that
    // is otherwise ready: the hint changes and the start is disabled.
    page->render_members(view({{ME, member("Ben", 0, true)}, {ANA, member("Ana", 1, true)}}), true);
    EXPECT_EQ(named<QLabel>("LobbyHint")->text(), QStringLiteral("Bağlantı geri yükleniyor…"));
    EXPECT_FALSE(named<QPushButton>("LobbyStart")->isEnabled());
    // With Ana as admin, the start button still exists but is hidden, whereas the bot buttons are
    // not there at all.
    page->render_members(view({{ME, member("Ben", 0, true)}, {ANA, member("Ana", 1, true)}}, ANA), false);
    EXPECT_TRUE(named<QPushButton>("LobbyStart")->isHidden());
    EXPECT_FALSE(named<QPushButton>("LobbyAddBot0")) << "bots are the admin's";
    settle();
    EXPECT_EQ(root->findChildren<QToolButton *>("LobbyMemberMenu").size(), 1) << "a member manages only its own tile";
}

TEST_F(RoomLobby, MemberActionsAskFirstAndGoOnlyWhileTheMemberStays) {
    open();
    QSignalSpy actions(page, &RoomLobbyPage::action_requested);
    const QVariantMap both{{ME, member("Ben", 0)}, {ANA, member("Ana", 1)}};
    page->render_members(view(both), false);
    QToolButton *manage = nullptr;
    settle();
    for (QToolButton *button : root->findChildren<QToolButton *>("LobbyMemberMenu")) {
        // Both tiles have a menu button under the same object name; the text tells the admin's
        // menu for Ana from the own one.
        if (button->text() == QStringLiteral("Yönet  ›")) manage = button;
    }
    ASSERT_TRUE(manage);
    QList<QAction *> items = manage->menu()->actions();
    QAction *kick = nullptr;
    for (QAction *item : items) {
        // The menu entry is found by its data value, so the test does not depend on its wording or
        // position.
        if (item->data().toInt() == 4) kick = item;
    }
    ASSERT_TRUE(kick);
    kick->trigger();
    ASSERT_TRUE(page->has_confirmation());
    EXPECT_EQ(named<QLabel>("PageConfirmationText")->text(), QStringLiteral("Ana · Oyuncuyu çıkar?"));
    // Asking again while a question is open must not stack a second one. Settling first keeps a
    // replaced question from being counted.
    page->confirm_member_action(ANA, "Ana", "ban");
    settle();
    EXPECT_EQ(root->findChildren<QWidget *>(PageParts::CONFIRM_NAME).size(), 1) << "one confirmation at a time";
    // The member is checked when Yes is pressed and not just when the question opens. Ana is gone
    // by then, so the click closes the question and sends nothing.
    page->render_members(view({{ME, member("Ben", 0)}}), false);  // Ana left meanwhile
    named<QPushButton>("PageConfirmationYes")->click();
    EXPECT_EQ(actions.size(), 0);
    EXPECT_FALSE(page->has_confirmation());
    // Runs what the first question left queued before the same member is asked about again.
    QApplication::processEvents();
    page->render_members(view(both), false);
    // With Ana back in the view, the same question goes through and carries her actor id.
    page->confirm_member_action(ANA, "Ana", "kick");
    named<QPushButton>("PageConfirmationYes")->click();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0][0].toString(), "kick");
    EXPECT_EQ(actions[0][1].toMap().value("actor"), ANA);
}

TEST_F(RoomLobby, ChatBansAndInvites) {
    open();
    QSignalSpy actions(page, &RoomLobbyPage::action_requested);
    QSignalSpy status(page, &RoomLobbyPage::status);
    page->render_members(view({{ME, member("Ben", 0)}}), false);
    QLineEdit *chat = named<QLineEdit>("LobbyChatInput");
    // Blanks alone are not sent; a real line goes out as typed, blanks included, and empties the
    // input.
    chat->setText("   ");
    named<QPushButton>("LobbyChatSend")->click();
    EXPECT_EQ(actions.size(), 0);
    chat->setText(" merhaba ");
    // Stands for the Enter key, which must send just as the button does.
    emit chat->returnPressed();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0][1].toMap().value("text"), " merhaba ");
    EXPECT_TRUE(chat->text().isEmpty());
    page->append_chat("Ana: <b>selam</b>");
    // Untrimmed, the two lines would hold 17 + 1 + 2000 = 2018 characters, counting the line
    // break. The log must end at exactly its limit, so its length is bounded in characters and not
    // in lines.
    page->append_chat(QString(2000, QLatin1Char('x')));
    EXPECT_EQ(named<QPlainTextEdit>("LobbyChatLog")->toPlainText().size(), RoomLobbyPage::CHAT_LOG_LIMIT);
    named<QPushButton>("LobbyInviteSend")->click();
    EXPECT_EQ(status.last()[0].toString(), QStringLiteral("Arkadaşının davet kimliğini gir."));
    page->render_management({});
    EXPECT_TRUE(texts().contains(QStringLiteral("Yasaklı oyuncular · 0/128")));
    // The ban list is passed in apart from the members, and its button must name the banned actor.
    page->render_management({QVariantMap{{"actor", ANA}, {"name", "Ana"}}});
    named<QPushButton>("LobbyUnban")->click();
    EXPECT_EQ(actions.last()[0].toString(), "unban");
    EXPECT_EQ(actions.last()[1].toMap().value("actor"), ANA);
}

// The chat log wears the kit's dark field on the lobby's dark page (no white platform box), and its lines stay
// readable on it.
TEST_F(RoomLobby, TheChatLogFollowsTheKitsLook) {
    open();
    // This test needs a shown window: isVisible() is checked below, and the log must lie on the
    // selected tab to count as visible.
    root->show();
    page->select_tab(2);
    page->append_chat("Ana: selam");
    QApplication::processEvents();
    auto *log = named<QPlainTextEdit>("LobbyChatLog");
    ASSERT_TRUE(log->isVisible());
    const QImage shot = log->grab().toImage();
    // Samples near the lower right corner, away from the single short line at the top and in from
    // the edge, so the pixel is background and not text or border.
    const QColor base = shot.pixelColor(shot.width() - 40, shot.height() - 20);
    EXPECT_LT(base.lightness(), 60) << base.name().toStdString();
    const QColor text = log->palette().color(QPalette::Text);
    // Lightness runs from 0 to 255. With a background of 40, for example, the text would need more
    // than 190.
    EXPECT_GT(text.lightness() - base.lightness(), 150) << text.name().toStdString();
}

TEST_F(RoomLobby, OrderWithoutArrivalFallsBackToTheMembers) {
    // Bora leads because of the arrival list, "ghost" is dropped because it is no member, and Ana
    // is added at the end because the list lacks her. The order is computed by a static method, so
    // no page is opened.
    const QVariantMap members{{ANA, QVariantMap{}}, {BORA, QVariantMap{}}};
    EXPECT_EQ(RoomLobbyPage::ordered_members({{"members", members}, {"arrival", QVariantList{BORA, "ghost"}}}),
              QStringList({BORA, ANA}));
}

}  // namespace
}  // namespace kovrat
