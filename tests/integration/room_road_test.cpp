#include "core/catalog/remote_market.h"
#include "core/records/room_invite.h"
#include "core/sim/match_simulation.h"
#include "engine/loop/frame_loop.h"
#include "pages/page_parts.h"
#include "pages/room_browser_page.h"
#include "pages/room_create_page.h"
#include "pages/room_lobby_page.h"
#include "shell/headless_hud.h"
#include "shell/headless_match_parts.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "support/server_process.h"
#include "support/server_sql.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/terms_acceptance.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// One headless device with its own key, frame loop and controller, signed in at the test's server and on
// its room browser.
using Device = kovrat::testing::NamedPhone;

class RoomRoadTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        for (Device *d : {&ana, &bora}) {
            ASSERT_NO_FATAL_FAILURE(kovrat::testing::pass_username_gate(d->c(), server.origin(), QStringLiteral("rooms"),
                                                                        d->username, [&](auto done) { return until(done); }));
            ASSERT_TRUE(until([&] { return d->c().screen() == Screen::ROOMS; }));
            d->c().set_display_name_for_test(d->nickname);
        }
        ASSERT_TRUE(until([&] { return ana.lobby().available() && bora.lobby().available(); }));
    }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 8000) {
        return kovrat::testing::frames_until({&ana.loop, &bora.loop}, done, limit_ms);
    }
    void wait(qint64 ms) { until([] { return false; }, ms); }
    // Ana opens a room from the creation form: `visibility` by its picker index, a password when given.
    void create_room(int visibility, const QString &password = QString(), int size_index = 1) {
        ana.c().create_page();
        ASSERT_EQ(ana.c().screen(), Screen::CREATE);
        RoomCreatePage *form = ana.c().room_create_page();
        ASSERT_TRUE(form);
        form->name()->setText(QStringLiteral("<b>Ana</b> odası"));
        form->team_size()->setCurrentIndex(size_index);
        form->visibility()->setCurrentIndex(visibility);
        form->password()->setText(password);
        ana.named<QPushButton>("RoomCreate")->click();
        ASSERT_TRUE(until([&] { return ana.c().screen() == Screen::LOBBY; })) << ana.status().toStdString();
    }
    QToolButton *menu_of(Device &d, const QString &actor) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget *tile : d.controller->findChildren<QWidget *>("LobbyMember")) {
            if (tile->property("actor").toString() == actor) return tile->findChild<QToolButton *>("LobbyMemberMenu");
        }
        return nullptr;
    }
    static void choose(QToolButton *menu, int id) {
        for (QAction *item : menu->menu()->actions()) {
            if (item->data().toInt() == id && !item->isSeparator()) item->trigger();
        }
    }
    int team_of(Device &d, const QString &actor) const {
        return d.lobby().view.value("members").toMap().value(actor).toMap().value("team").toInt();
    }

    ServerProcess server;
    Device ana{QStringLiteral("Ana"), QStringLiteral("Ana_20")};
    Device bora{QStringLiteral("Bora"), QStringLiteral("Bora_20")};
};

// A password room from the form; the second device finds it in the list, is refused with a wrong password,
// waits out the pause the server sets after it, joins with the right one; chat goes both ways; the admin
// moves a member, a non-admin's kick is refused, the admin adds a bot and starts, and the match runs with
// the bot moving.
TEST_F(RoomRoadTest, PasswordRoomJoinChatManageBotAndStart) {
    create_room(1, QStringLiteral("sifre123"));
    EXPECT_EQ(ana.lobby().view.value("visibility"), "password");
    EXPECT_EQ(ana.lobby().view.value("name"), "<b>Ana</b> odası");

    bora.c().rooms_page();
    bora.named<QPushButton>("RoomRefresh")->click();
    ASSERT_TRUE(until([&] { return bora.c().room_browser_page() && bora.c().room_browser_page()->shown() == 1; }));
    bora.named<QPushButton>("RoomCardJoin")->click();
    ASSERT_EQ(bora.c().screen(), Screen::ROOM_PASSWORD);
    QLineEdit *password = bora.named<QLineEdit>("RoomJoinPassword");
    password->setText(QStringLiteral("yanlis"));
    bora.named<QPushButton>("RoomJoinSubmit")->click();
    ASSERT_TRUE(until([&] { return bora.status() == u"Oda şifresi yanlış."; })) << bora.status().toStdString();
    password->setText(QStringLiteral("sifre123"));
    bora.named<QPushButton>("RoomJoinSubmit")->click();
    ASSERT_TRUE(until([&] { return bora.status() == u"Çok sık denedin; biraz bekleyip yeniden dene."; }))
        << "inside the wait after a wrong password even the right one is refused: " << bora.status().toStdString();
    EXPECT_EQ(bora.c().screen(), Screen::ROOM_PASSWORD) << "the page stays with the typed text";
    EXPECT_EQ(password->text(), "sifre123");
    wait(1100);
    bora.named<QPushButton>("RoomJoinSubmit")->click();
    ASSERT_TRUE(until([&] { return bora.c().screen() == Screen::LOBBY; })) << bora.status().toStdString();
    ASSERT_TRUE(until([&] { return ana.lobby().view.value("members").toMap().size() == 2; }));

    // Chat, as plain text on both sides.
    ana.named<QLineEdit>("LobbyChatInput")->setText(QStringLiteral("<i>merhaba</i>"));
    ana.named<QPushButton>("LobbyChatSend")->click();
    ASSERT_TRUE(until([&] {
        return bora.named<QPlainTextEdit>("LobbyChatLog")->toPlainText().contains(u"Ana: <i>merhaba</i>");
    }));

    // The admin moves Bora to the spectators and back to blue; Bora's kick of the admin is refused.
    QToolButton *manage = menu_of(ana, bora.actor());
    ASSERT_TRUE(manage);
    EXPECT_EQ(manage->text(), QStringLiteral("Yönet  ›"));
    choose(manage, 2);
    ASSERT_TRUE(until([&] { return team_of(bora, bora.actor()) == 2; }));
    choose(menu_of(ana, bora.actor()), 1);
    ASSERT_TRUE(until([&] { return team_of(bora, bora.actor()) == 1; }));
    EXPECT_FALSE(menu_of(bora, ana.actor())) << "a member has no menu on another's tile";
    bora.lobby().action(QStringLiteral("kick"), {{"actor", ana.actor()}});
    ASSERT_TRUE(until([&] { return bora.status().startsWith(u"İşlem uygulanamadı"); })) << bora.status().toStdString();
    EXPECT_TRUE(ana.lobby().view.value("members").toMap().contains(ana.actor()));

    // A bot for red, both ready, the admin starts: the match runs and the bot plays.
    ana.named<QPushButton>("LobbyAddBot0")->click();
    ASSERT_TRUE(until([&] { return ana.lobby().view.value("members").toMap().size() == 3; }));
    for (Device *d : {&ana, &bora}) d->named<QPushButton>("LobbyReady")->click();
    ASSERT_TRUE(until([&] { return ana.named<QPushButton>("LobbyStart")->isEnabled(); }));
    EXPECT_EQ(ana.named<QPushButton>("LobbyStart")->text(), QStringLiteral("Maçı başlat · 2v1"));
    ana.named<QPushButton>("LobbyStart")->click();
    ASSERT_TRUE(until([&] { return ana.c().is_playing() && bora.c().is_playing(); })) << ana.status().toStdString();
    EXPECT_FALSE(ana.c().is_queue_match());
    ASSERT_TRUE(ana.c().simulation());
    EXPECT_EQ(ana.c().simulation()->players.size(), 3);
    QString bot;
    for (const QString &id : ana.lobby().view.value("members").toMap().keys()) {
        if (ana.lobby().view.value("members").toMap().value(id).toMap().value("bot").toBool()) bot = id;
    }
    ASSERT_FALSE(bot.isEmpty());
    const PlayerState *start = ana.c().simulation()->players.find(bot);
    ASSERT_TRUE(start);
    const Vec2 from = start->position;
    EXPECT_TRUE(until([&] {
        const PlayerState *now = ana.c().simulation() ? ana.c().simulation()->players.find(bot) : nullptr;
        return now && (now->position.x != from.x || now->position.y != from.y);
    }, 6000)) << "the server's bot moves in the match";
}

// The room actions of a running match go from the HUD to the server: each member sends its flair styles once
// per room; the admin pauses the match (every HUD shows the pause), moves the spectator into red while paused
// and resumes.
TEST_F(RoomRoadTest, TheHudSendsTheRoomsActionsAndShowsThePause) {
    create_room(0);
    bora.c().rooms_page();
    bora.named<QPushButton>("RoomRefresh")->click();
    ASSERT_TRUE(until([&] { return bora.c().room_browser_page() && bora.c().room_browser_page()->shown() == 1; }));
    bora.named<QPushButton>("RoomCardJoin")->click();
    ASSERT_TRUE(until([&] { return bora.c().screen() == Screen::LOBBY; })) << bora.status().toStdString();
    const auto styles_of = [](Device &d, const QString &actor) {
        return d.lobby().view.value("members").toMap().value(actor).toMap().value("styles").toMap();
    };
    ASSERT_TRUE(until([&] {
        return styles_of(ana, ana.actor()) == ana.c().cosmetic_flair() &&
               styles_of(ana, bora.actor()) == bora.c().cosmetic_flair();
    }));
    EXPECT_EQ(ana.c().styles_sent_room(), ana.lobby().view.value("id").toString());

    // Bora watches; a bot plays blue against Ana.
    choose(menu_of(ana, bora.actor()), 2);
    ASSERT_TRUE(until([&] { return team_of(bora, bora.actor()) == 2; }));
    ana.named<QPushButton>("LobbyAddBot1")->click();
    ASSERT_TRUE(until([&] { return ana.lobby().view.value("members").toMap().size() == 3; }));
    ana.named<QPushButton>("LobbyReady")->click();
    ASSERT_TRUE(until([&] { return ana.named<QPushButton>("LobbyStart")->isEnabled(); }));
    ana.named<QPushButton>("LobbyStart")->click();
    ASSERT_TRUE(until([&] { return ana.c().is_playing() && bora.c().is_playing(); })) << ana.status().toStdString();
    auto *admin_hud = qobject_cast<HeadlessHud *>(ana.c().match_hud());
    auto *watcher_hud = qobject_cast<HeadlessHud *>(bora.c().match_hud());
    ASSERT_TRUE(admin_hud && watcher_hud);
    EXPECT_EQ(admin_hud->room_actor, ana.actor());
    EXPECT_EQ(admin_hud->room_view.value("id"), ana.lobby().view.value("id"));

    const QString paused_note = QStringLiteral("MAÇ DURAKLATILDI · Yönetici takımı düzenliyor");
    emit admin_hud->pause_requested(true);
    ASSERT_TRUE(until([&] { return admin_hud->note() == paused_note && watcher_hud->note() == paused_note; }));
    EXPECT_TRUE(admin_hud->room_view.value("paused").toBool());
    emit admin_hud->restore_requested(bora.actor(), 0);
    ASSERT_TRUE(until([&] { return team_of(ana, bora.actor()) == 0; })) << ana.status().toStdString();
    // A member who is not the admin is refused by the server.
    emit watcher_hud->pause_requested(false);
    ASSERT_TRUE(until([&] { return bora.status().startsWith(u"İşlem uygulanamadı") || bora.c().match_hud()->note().startsWith(u"İşlem uygulanamadı"); }));
    EXPECT_TRUE(ana.lobby().view.value("paused").toBool());
    emit admin_hud->pause_requested(false);
    ASSERT_TRUE(until([&] { return !ana.lobby().view.value("paused").toBool() && admin_hud->note().isEmpty(); }));
    EXPECT_FALSE(watcher_hud->note().startsWith(u"MAÇ DURAKLATILDI"));
}

// During a room match each new view of the room renames and dresses the discs: the stage gets the members as the
// room has them and the match's roster keeps the newest entry of each.
TEST_F(RoomRoadTest, TheRoomsMembersFollowIntoTheRunningMatch) {
    create_room(0);
    bora.c().rooms_page();
    bora.named<QPushButton>("RoomRefresh")->click();
    ASSERT_TRUE(until([&] { return bora.c().room_browser_page() && bora.c().room_browser_page()->shown() == 1; }));
    bora.named<QPushButton>("RoomCardJoin")->click();
    ASSERT_TRUE(until([&] { return bora.c().screen() == Screen::LOBBY; })) << bora.status().toStdString();
    ASSERT_TRUE(until([&] { return ana.lobby().view.value("members").toMap().size() == 2; }));
    choose(menu_of(ana, bora.actor()), 1);
    ASSERT_TRUE(until([&] { return team_of(ana, bora.actor()) == 1 && team_of(bora, bora.actor()) == 1; }));
    for (Device *d : {&ana, &bora}) d->named<QPushButton>("LobbyReady")->click();
    ASSERT_TRUE(until([&] { return ana.named<QPushButton>("LobbyStart")->isEnabled(); }));
    ana.named<QPushButton>("LobbyStart")->click();
    ASSERT_TRUE(until([&] { return ana.c().is_playing() && bora.c().is_playing(); })) << ana.status().toStdString();
    auto *stage = dynamic_cast<PlainStage *>(bora.c().match_stage());
    ASSERT_TRUE(stage);
    const auto staged = [&](const QString &actor) { return stage->roster.value(actor).toMap(); };
    const QVariantMap members = bora.lobby().view.value("members").toMap();
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(stage->roster, members) << "the match opens with the room's members";
    EXPECT_FALSE(staged(ana.actor()).value("name").toString().isEmpty());

    // Ana takes another trail mid-match, one her account owns (the room shows nothing else): Bora's stage and
    // roster follow the room's next view.
    ASSERT_TRUE(kovrat::testing::server_sql(server.database_file(), QStringLiteral("room-road-test"),
                                            "INSERT INTO account_items (account, item, acquired_at) VALUES (?, ?, 0)",
                                            {ana.c().current_account(), "trail:frost"}));
    QSqlDatabase::removeDatabase(QStringLiteral("room-road-test"));
    QVariantMap styles = ana.c().cosmetic_flair();
    ASSERT_NE(styles.value("trail"), "frost");
    styles.insert("trail", "frost");
    ana.lobby().action(QStringLiteral("cosmetics"), {{"styles", styles}});
    ASSERT_TRUE(until([&] { return staged(ana.actor()).value("styles").toMap().value("trail") == "frost"; }));
    EXPECT_TRUE(bora.c().is_playing());
    EXPECT_EQ(bora.c().match_players().value(ana.actor()).toMap().value("styles").toMap().value("trail"), "frost");
    EXPECT_EQ(bora.c().match_players().size(), 2);
}

// The admin shares the room's invite pass; a link with it asks the friend before joining, and joins the
// private room on the server the friend is already on.
TEST_F(RoomRoadTest, InviteLinkAsksThenJoinsAPrivateRoom) {
    create_room(2);
    QSignalSpy shared(&ana.lobby(), &DedicatedLobbyService::share_ready);
    ana.c().share_room_invite();
    // Each wait below is a round trip to the server (the confirmation may come with the link poll's next turn):
    // a loaded machine gets a generous limit.
    ASSERT_TRUE(until([&] { return !shared.isEmpty(); }, 30000));
    EXPECT_FALSE(ana.c().share_waiting());
    EXPECT_NE(ana.status(), QStringLiteral("Davet bağlantısı kopyalandı. Arkadaşına gönderebilirsin."))
        << "no link is made for a server other than the built-in one";
    const QString room = shared[0][0].toString();
    const QString link = RoomInvite::link(room, shared[0][1].toString());
    ASSERT_FALSE(link.isEmpty());

    bora.c().join_password(room);
    EXPECT_FALSE(bora.c().open_invite_link(QStringLiteral("https://example.invalid/join?room=") + room));
    ASSERT_TRUE(bora.c().open_invite_link(link));
    ASSERT_TRUE(until([&] { return bora.c().has_room_confirmation(); }, 30000));
    EXPECT_EQ(bora.c().server_origin(), server.origin()) << "a link never moves the device to another server";
    EXPECT_TRUE(bora.lobby().view.isEmpty()) << "nothing is joined before the player agrees";
    QPushButton *yes = bora.named<QPushButton>("PageConfirmationYes");
    ASSERT_TRUE(yes);
    yes->click();
    ASSERT_TRUE(until([&] { return bora.c().screen() == Screen::LOBBY; }, 30000)) << bora.status().toStdString();
    EXPECT_EQ(bora.lobby().view.value("id"), room);
    EXPECT_TRUE(bora.c().waiting_invite().isEmpty());

    // A disc look the settings cannot keep is not taken: the page says so and the room keeps the old one.
    bora.c().set_style_owner([](const QString &, const QString &) { return true; });
    bora.c().lobby_page();
    const QString settings = bora.c().settings_store().path();
    QFile file(settings);
    const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    QFile backup(settings + ".bak");
    const QByteArray backup_before = backup.open(QIODevice::ReadOnly) ? backup.readAll() : QByteArray();
    backup.close();
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    put(settings, "[settings\nbot_level=2");
    put(settings + ".bak", "[broken");
    QComboBox *skins = bora.named<QComboBox>("LobbyDiskSkin");
    ASSERT_TRUE(skins && skins->count() > 1);
    const QString skin_before = bora.c().preferences().disk_skin;
    const int other = skins->currentIndex() == 0 ? 1 : 0;
    skins->setCurrentIndex(other);
    emit skins->activated(other);
    EXPECT_EQ(bora.status(), QStringLiteral("Görünüm kaydedilemedi."));
    EXPECT_EQ(bora.c().preferences().disk_skin, skin_before);
    // The shared settings file goes back as it was (or away when there was none).
    for (const auto &[path, bytes] : {std::pair{settings, before}, std::pair{settings + ".bak", backup_before}}) {
        if (bytes.isEmpty()) {
            QFile::remove(path);
        } else {
            put(path, bytes);
        }
    }

    // A second link to the same room is dropped without a second join.
    ASSERT_TRUE(bora.c().open_invite_link(link));
    EXPECT_EQ(bora.status(), QStringLiteral("Davet kaydedildi. Önce mevcut odadan çık."));
    EXPECT_FALSE(bora.c().try_pending_invite());
    EXPECT_TRUE(bora.c().waiting_invite().isEmpty());
}

}  // namespace
}  // namespace kovrat
