/*
 * Checks how NotificationInbox turns an account's view into rows, reports the items not seen
 * before and keeps the seen ids on disk, and how NotificationPreferences decides which items may
 * be shown. Each inbox test runs in its own temporary data directory. sync() is the centre of it:
 * it picks the owner from server and account, loads that owner's marks and stores the new ones.
 * The tests then read the file again to see what would survive a restart.
 */
#include "core/base/config_document.h"
#include "core/records/notification_inbox.h"
#include "core/records/notification_preferences.h"
#include "support/temp_data_dir.h"

using kovrat::ConfigDocument;
using kovrat::NotificationInbox;
using kovrat::NotificationPreferences;

namespace {

const QString ORIGIN = QStringLiteral("https://oyun.example");
const QString ME = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString OTHER = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

// Pads the number in hex to 32 digits, the length a stored id must have. 129 is 81 in hex, so
// nid(129) is thirty zeros and 81.
QString nid(int n) {
    return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

QVariantMap notification(int n, bool read = false, const QString &kind = QStringLiteral("request")) {
    return {{"id", nid(n)}, {"sender", OTHER}, {"kind", kind}, {"read", read}, {"active", true},
            {"name", "Ayşe"}, {"created", 1}, {"expires", 2}};
}

QVariantMap view(const QString &code, const QVariantList &notifications, const QVariantList &party = {}) {
    return {{"code", code}, {"notifications", notifications}, {"party_invites", party}};
}

QStringList ids(const QVariantList &rows) {
    QStringList out;
    for (const QVariant &r : rows) out.append(r.toMap().value("id").toString());
    return out;
}

class NotificationInboxTest : public kovrat::testing::TempDataDir {
protected:
    // Reads the file anew each time, so it shows what was really saved and not what the inbox
    // holds in memory. The key is built from ORIGIN and the code, so marks from another server do
    // not appear here.
    QVariantList stored(const QString &code) const {
        ConfigDocument file;
        file.load(path("notifications-seen.cfg"));
        return file.value("seen", NotificationInbox::owner_key(ORIGIN + "/" + code)).toList();
    }
};

TEST_F(NotificationInboxTest, FreshItemsAreReturnedOnceEvenAfterARestart) {
    const QVariantMap three = view(ME, {notification(1), notification(2), notification(3)});
    NotificationInbox inbox;
    EXPECT_EQ(inbox.seen_path.toStdString(), path("notifications-seen.cfg").toStdString());
    EXPECT_EQ(ids(inbox.sync(three, ORIGIN)), (QStringList{nid(1), nid(2), nid(3)}));
    EXPECT_EQ(inbox.unread(), 3);
    EXPECT_TRUE(inbox.sync(three, ORIGIN).isEmpty());

    // A second inbox on the same directory stands for a restart and knows the ids only from the
    // file. Its rows still list all three, because only the returned list leaves out what was
    // seen.
    NotificationInbox restarted;
    EXPECT_TRUE(restarted.sync(three, ORIGIN).isEmpty());
    EXPECT_EQ(restarted.rows.size(), 3);
    EXPECT_EQ(stored(ME).size(), 3);
}

TEST_F(NotificationInboxTest, PartyInvitesComeFirstAndReadItemsCountAsSeen) {
    const QVariantMap party{{"id", nid(9)}, {"token", nid(9)}, {"sender", "x"}, {"name", "Can"},
                            {"read", false}, {"remaining_ms", 0}};
    NotificationInbox inbox;
    const QVariantList fresh = inbox.sync(view(ME, {notification(1, true), notification(2)}, {party}), ORIGIN);
    // Invites are placed first although they are passed in second. They arrive without kind and
    // active: the kind becomes "party", and a remaining time of 0 makes the invite inactive.
    EXPECT_EQ(ids(inbox.rows), (QStringList{nid(9), nid(1), nid(2)}));
    EXPECT_EQ(inbox.rows[0].toMap().value("kind").toString(), "party");
    EXPECT_EQ(inbox.rows[0].toMap().value("active").toBool(), false);
    EXPECT_EQ(ids(fresh), (QStringList{nid(9), nid(2)}));
    EXPECT_EQ(inbox.unread(), 2);
    // The read one was stored with the others and never comes back as fresh.
    EXPECT_EQ(stored(ME).size(), 3);
    // The same id returns as unread. It stays out of the fresh list because its mark was stored at
    // the first sync, when it was already read.
    QVariantMap now_unread = notification(1, false);
    EXPECT_TRUE(inbox.sync(view(ME, {now_unread}), ORIGIN).isEmpty());
}

TEST_F(NotificationInboxTest, EachOwnerKeepsItsOwnSeenSet) {
    NotificationInbox inbox;
    // The owner is server and account together, so one id can be new once for each pair.
    ASSERT_EQ(inbox.sync(view(ME, {notification(1)}), ORIGIN).size(), 1);
    // Another account sees the same id as new; another server too.
    EXPECT_EQ(inbox.sync(view(OTHER, {notification(1)}), ORIGIN).size(), 1);
    EXPECT_EQ(inbox.sync(view(OTHER, {notification(1)}), ORIGIN + ":8443").size(), 1);
    // Back to the first owner: its ids are found again.
    EXPECT_TRUE(inbox.sync(view(ME, {notification(1)}), ORIGIN).isEmpty());
    EXPECT_EQ(stored(ME).size(), 1);
    EXPECT_EQ(stored(OTHER).size(), 1);
    // Signing out empties owner and rows; the next sync reloads from the file.
    inbox.owner.clear();
    inbox.rows.clear();
    EXPECT_TRUE(inbox.sync(view(ME, {notification(1)}), ORIGIN).isEmpty());
}

// A deleted account leaves nothing of its notifications on the device: its rows and its seen marks go, and
// another account's marks stay.
TEST_F(NotificationInboxTest, ForgettingAnAccountDropsItsMarksOnly) {
    NotificationInbox inbox;
    // OTHER goes first so that ME is the current owner when forget() runs. It takes no argument
    // and works on the owner of the last sync.
    ASSERT_EQ(inbox.sync(view(OTHER, {notification(2)}), ORIGIN).size(), 1);
    ASSERT_EQ(inbox.sync(view(ME, {notification(1)}), ORIGIN).size(), 1);
    inbox.forget();
    EXPECT_TRUE(inbox.rows.isEmpty());
    EXPECT_TRUE(inbox.owner.isEmpty());
    EXPECT_TRUE(stored(ME).isEmpty());
    EXPECT_EQ(stored(OTHER).size(), 1);
}

TEST_F(NotificationInboxTest, TheFileKeepsTheNewest128) {
    NotificationInbox inbox;
    QVariantList many;
    for (int n = 0; n < 130; ++n) many.append(notification(n));
    ASSERT_EQ(inbox.sync(view(ME, many), ORIGIN).size(), 130);
    const QVariantList kept = stored(ME);
    // Of the ids 0 to 129 the two oldest, 0 and 1, are cut from the file. Memory keeps all 130, so
    // those two do not come up as new again while this inbox lives.
    ASSERT_EQ(kept.size(), 128);
    EXPECT_EQ(kept.first().toString(), nid(2));
    EXPECT_EQ(kept.last().toString(), nid(129));
    EXPECT_EQ(inbox.seen.size(), 130);
}

TEST_F(NotificationInboxTest, UnreadableSeenFileIsNeverReplaced) {
    // The unclosed bracket makes the file unreadable. The inbox still works from memory and
    // reports the item, but it must not save, since that would wipe out marks that may still be
    // recoverable.
    write("notifications-seen.cfg", "[seen]\nbroken=[\n");
    NotificationInbox inbox;
    EXPECT_EQ(inbox.sync(view(ME, {notification(1)}), ORIGIN).size(), 1);
    EXPECT_EQ(read("notifications-seen.cfg"), "[seen]\nbroken=[\n");
}

TEST_F(NotificationInboxTest, StoredIdsOfTheWrongShapeAreIgnored) {
    ConfigDocument file;
    // A bad entry is skipped by itself: the short text and the number 5 are dropped, while nid(1)
    // and nid(2) around them still count as seen.
    file.set_value("seen", NotificationInbox::owner_key(ORIGIN + "/" + ME), QVariantList{nid(1), "short", 5, nid(2)});
    ASSERT_EQ(file.save(path("notifications-seen.cfg")), ConfigDocument::Error::OK);
    NotificationInbox inbox;
    EXPECT_EQ(ids(inbox.sync(view(ME, {notification(1), notification(2), notification(3)}), ORIGIN)),
              (QStringList{nid(3)}));
}

TEST(NotificationInboxRules, Titles) {
    const std::pair<QVariant, const char *> cases[] = {
        {"request", "Arkadaşlık isteği"}, {"accepted", "Arkadaşlık isteğin kabul edildi"},
        {"invite", "Oda daveti"},         {"party", "Grup daveti"},
        {"other", "Bildirim"},            {QVariant(), "Bildirim"},
    };
    for (const auto &[kind, text] : cases) {
        QVariantMap item;
        // The invalid QVariant stands for an item with no kind at all, which must get the same
        // general title as an unknown kind.
        if (kind.isValid()) item.insert("kind", kind);
        EXPECT_EQ(NotificationInbox::title(item).toStdString(), text);
    }
}

TEST(NotificationPreferencesTest, AllowsByKindAndMatch) {
    NotificationPreferences prefs;
    EXPECT_EQ(prefs.values, NotificationPreferences::DEFAULTS);
    const QVariantMap party{{"kind", "party"}};
    // The second argument tells whether a match is being played. By default nothing is shown
    // during one, so the same invite is refused here and allowed outside.
    EXPECT_FALSE(prefs.allows(party, true));
    EXPECT_TRUE(prefs.allows(party, false));
    EXPECT_TRUE(prefs.allows({{"kind", "accepted"}}, false));
    // A kind that is not known is refused even when all settings have their default values.
    EXPECT_FALSE(prefs.allows({{"kind", "other"}}, false));
    prefs.configure({{"notify_popups", false}});
    for (const char *kind : {"request", "accepted", "invite", "party"}) {
        EXPECT_FALSE(prefs.allows({{"kind", kind}}, false)) << kind;
    }
    // configure() begins from the defaults and not from the previous values: notify_popups was
    // false above and is not named here, yet the request is allowed again. Invites follow
    // notify_rooms.
    prefs.configure({{"notify_in_match", true}, {"notify_rooms", false}});
    EXPECT_TRUE(prefs.allows({{"kind", "request"}}, true));
    EXPECT_FALSE(prefs.allows({{"kind", "invite"}}, false));
}

TEST(NotificationPreferencesTest, SettingsOfTheWrongTypeFallBackToDefaults) {
    ConfigDocument cfg;
    // The number 1 is not taken as true, so the default applies. A real false is kept, and a
    // missing key gets its default too.
    cfg.set_value("settings", "notify_rooms", 1);
    cfg.set_value("settings", "notify_friends", false);
    NotificationPreferences prefs;
    prefs.load_cfg(cfg);
    EXPECT_EQ(prefs.values.value("notify_rooms"), QVariant(true));
    EXPECT_EQ(prefs.values.value("notify_friends"), QVariant(false));
    EXPECT_EQ(prefs.values.value("notify_in_match"), QVariant(false));
}

}  // namespace
