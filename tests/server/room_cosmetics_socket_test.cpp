// What a member wears in a room, over the server's real sockets: a disc skin or a style the player's account
// does not own never reaches the other members; one it owns does.
#include "server/socket_players.h"

#include <gtest/gtest.h>

#include "core/base/log.h"

#include <QDateTime>
#include <QMutex>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

namespace kovrat::server {
namespace {

class RoomCosmeticsSocketTest : public SocketPlayersTest {
protected:
    // The next room view `player` receives in which `holds` is true of the members; {} when none comes. Every
    // view read on the way is kept in `seen`.
    QVariantMap view_where(Player &player, const std::function<bool(const QVariantMap &members)> &holds) {
        for (int i = 0; i < 20; ++i) {
            const QVariantMap view = player.next("room").value("view").toMap();
            if (view.isEmpty()) return {};
            seen.append(view.value("members").toMap());
            if (holds(view.value("members").toMap())) return view;
        }
        return {};
    }
    static QVariant worn(const QVariantMap &members, const Player &player, const char *key) {
        return members.value(player.actor).toMap().value(QString::fromLatin1(key));
    }
    // The disc skin, or the style of `kind`, that `player` wears in `members`, as plain text for the messages.
    static std::string skin(const QVariantMap &members, const Player &player) {
        return worn(members, player, "disk_skin").toString().toStdString();
    }
    static std::string style(const QVariantMap &members, const Player &player, const char *kind) {
        return worn(members, player, "styles").toMap().value(QString::fromLatin1(kind)).toString().toStdString();
    }

    QList<QVariantMap> seen;  // the members of every room view read
};

const QVariantMap STYLES{{"celebration", "confetti"}, {"trail", "comet"}, {"impact", "none"}, {"goal", "none"}};

TEST_F(RoomCosmeticsSocketTest, OnlyWhatTheAccountOwnsIsWornInTheRoom) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");
    grant(*ana, {"disk:nova", "celebration:confetti", "trail:comet"});

    // Bora names a skin it never bought: the room shows the default.
    bora->send({{"type", "create"},
                {"options", QVariantMap{{"visibility", "public"}, {"player_name", "Bora"}, {"disk_skin", "nova"}}}});
    const QVariantMap created = bora->next("room").value("view").toMap();
    const QString room = created.value("id").toString();
    EXPECT_EQ(skin(created.value("members").toMap(), *bora), "plain");

    // Ana owns hers: the others see it once the server has read what she owns. Bora's claim was read before
    // hers, so by then it has been judged too.
    ana->send({{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Ana"}, {"disk_skin", "nova"}});
    const QVariantMap both = view_where(*bora, [&](const QVariantMap &members) {
        return worn(members, *ana, "disk_skin") == QVariant("nova");
    });
    ASSERT_FALSE(both.isEmpty()) << "an owned skin reaches the room";
    EXPECT_EQ(skin(both.value("members").toMap(), *bora), "plain");

    // A change to a skin the player does not own falls back to the default; an owned one is worn. Bora's
    // forged change is read before Ana's next one, so it has been judged once hers is seen.
    bora->send({{"type", "skin"}, {"disk_skin", "aurora"}});
    const QList<std::pair<const char *, const char *>> changes = {{"royal", "plain"}, {"nova", "nova"}, {"plain", "plain"}};
    for (const auto &change : changes) {
        const QString shown = QString::fromLatin1(change.second);
        ana->send({{"type", "skin"}, {"disk_skin", change.first}});
        EXPECT_FALSE(view_where(*bora, [&](const QVariantMap &members) { return worn(members, *ana, "disk_skin") == shown; })
                         .isEmpty())
            << change.first << " shows as " << change.second;
    }

    // Styles: an owned one is worn; one the player does not own gives way to its kind's default.
    ana->send({{"type", "cosmetics"}, {"styles", STYLES}});
    const QVariantMap styled = view_where(*bora, [&](const QVariantMap &members) {
        return worn(members, *ana, "styles").toMap().value("celebration") == QVariant("confetti");
    });
    ASSERT_FALSE(styled.isEmpty());
    EXPECT_EQ(style(styled.value("members").toMap(), *ana, "trail"), "comet");
    bora->send({{"type", "cosmetics"}, {"styles", STYLES}});
    const QVariantMap plain =
        view_where(*ana, [&](const QVariantMap &members) { return members.value(bora->actor).toMap().contains("styles"); });
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(style(plain.value("members").toMap(), *bora, "celebration"), "pulse");
    EXPECT_EQ(style(plain.value("members").toMap(), *bora, "trail"), "none");

    // No view ever showed what was not owned.
    for (Player *player : {ana.get(), bora.get()}) {
        for (const QVariantMap &message : std::as_const(player->received)) {
            if (message.value("type") == QVariant("room")) seen.append(message.value("view").toMap().value("members").toMap());
        }
    }
    for (const QVariantMap &members : std::as_const(seen)) {
        EXPECT_EQ(skin(members, *bora), "plain");
        EXPECT_NE(skin(members, *ana), "royal");
        EXPECT_NE(style(members, *bora, "celebration"), "confetti");
    }
}

// A quick match's room seats its players in what they asked for in the queue, by the same rule.
TEST_F(RoomCosmeticsSocketTest, AQueueRoomSeatsOnlyOwnedSkins) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");
    grant(*ana, {"disk:nova", "trail:comet"});
    ana->send({{"type", "queue_join"}, {"size", 1}, {"name", "Ana"}, {"disk_skin", "nova"}});
    bora->send({{"type", "queue_join"}, {"size", 1}, {"name", "Bora"}, {"disk_skin", "aurora"}});
    for (Player *player : {ana.get(), bora.get()}) {
        QVariantMap offer;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const QVariantMap &message : std::as_const(player->received)) {
                if (message.value("type") == QVariant("queue") && message.value("phase") == QVariant("offer")) offer = message;
            }
            return !offer.isEmpty();
        }, 5000));
        player->send({{"type", "queue_reply"}, {"offer", offer.value("offer")}, {"accept", true}});
    }
    const QVariantMap seated = view_where(*bora, [&](const QVariantMap &members) { return skin(members, *ana) == "nova"; });
    ASSERT_FALSE(seated.isEmpty()) << "an owned skin reaches the queue's room";
    EXPECT_TRUE(seated.value("matchmaking").toBool());
    // What Ana owns is read once more after both seats were judged: once her trail shows, Bora's skin was read.
    ana->send({{"type", "cosmetics"},
               {"styles", QVariantMap{{"celebration", "pulse"}, {"trail", "comet"}, {"impact", "none"}, {"goal", "none"}}}});
    ASSERT_FALSE(view_where(*bora, [&](const QVariantMap &members) { return style(members, *ana, "trail") == "comet"; })
                     .isEmpty());
    for (const QVariantMap &members : std::as_const(seen)) EXPECT_EQ(skin(members, *bora), "plain");
}

// A disc bought while in the room shows once the player asks for it again: the purchase is stored before the
// read that follows it.
TEST_F(RoomCosmeticsSocketTest, ADiscBoughtInTheRoomShowsWhenAskedFor) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");
    ana->send({{"type", "create"}, {"options", QVariantMap{{"player_name", "Ana"}, {"disk_skin", "solar"}}}});
    const QString room = ana->next("room").value("view").toMap().value("id").toString();
    bora->send({{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Bora"}, {"disk_skin", "plain"}});
    ASSERT_FALSE(view_where(*ana, [&](const QVariantMap &members) { return members.contains(bora->actor); }).isEmpty());
    grant(*ana, {"disk:solar"});
    ana->send({{"type", "skin"}, {"disk_skin", "solar"}});
    EXPECT_FALSE(view_where(*bora, [&](const QVariantMap &members) { return skin(members, *ana) == "solar"; }).isEmpty());
}

// When what a player owns cannot be read, the room shows the defaults and the server logs the failed read once
// each time; it goes on serving.
TEST_F(RoomCosmeticsSocketTest, AnUnreadableStoreShowsTheDefaultsAndLogsEachRead) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    grant(*ana, {"disk:nova", "trail:comet"});
    QMutex guard;
    QStringList lines;
    Log::set_sink([&](const QString &line) {
        const QMutexLocker lock(&guard);
        if (line.contains("store_write_failed")) lines.append(line);
    });
    QSqlQuery drop(server.database().connection());
    ASSERT_TRUE(drop.exec("DROP TABLE account_items"));
    ana->send({{"type", "create"}, {"options", QVariantMap{{"player_name", "Ana"}, {"disk_skin", "nova"}}}});
    EXPECT_EQ(skin(ana->next("room").value("view").toMap().value("members").toMap(), *ana), "plain");
    // The styles are read after the skin: once they show, both reads have failed.
    ana->send({{"type", "cosmetics"}, {"styles", STYLES}});
    const QVariantMap styled =
        view_where(*ana, [&](const QVariantMap &members) { return worn(members, *ana, "styles").isValid(); });
    Log::set_sink({});
    ASSERT_FALSE(styled.isEmpty());
    EXPECT_EQ(skin(styled.value("members").toMap(), *ana), "plain");
    EXPECT_EQ(style(styled.value("members").toMap(), *ana, "celebration"), "pulse");
    EXPECT_EQ(style(styled.value("members").toMap(), *ana, "trail"), "none");
    const QMutexLocker lock(&guard);
    ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
    for (const QString &line : std::as_const(lines)) EXPECT_TRUE(line.contains("statement=SELECT_item_FROM")) << line.toStdString();
}

}  // namespace
}  // namespace kovrat::server
