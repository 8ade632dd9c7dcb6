/*
 * Runs ServerProfile against a real account server for the normal course, and against a scripted
 * one for exact replies and error codes. run() is the common path: it starts a request, waits
 * until the client is no longer busy and collects the signals. The record the client holds belongs
 * to one identity and one origin, and the tests check that it disappears when either no longer
 * fits. The reply rules are also tested directly on packets, with no request.
 */
#include "services/account_client_test.h"
#include "services/server_profile.h"

namespace kovrat {
namespace {

class ServerProfileTest : public testing::AccountClientTest {
protected:
    struct Outcome {
        QList<QVariantMap> completed;
        QStringList failed;
        int deleted = 0;
    };
    // Start returns whether a request began. If it did not, there is nothing to wait for, but a
    // refusal made locally has already raised failed, so the signals are collected either way. The
    // spies must therefore exist before start() is called.
    template <typename Start>
    Outcome run(Start start) {
        QSignalSpy completed(&client, &ServerProfile::completed), failed(&client, &ServerProfile::failed),
            deleted(&client, &ServerProfile::deleted);
        const bool started = start();
        if (started) {
            // Waiting on busy also runs the event loop, without which the reply would never be
            // handled.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !client.busy; }, 9000));
        }
        Outcome out;
        for (const auto &args : completed) out.completed.append(args.at(0).toMap());
        for (const auto &args : failed) out.failed.append(args.at(0).toString());
        out.deleted = int(deleted.size());
        return out;
    }
    Outcome fetch(const QString &origin) { return run([&] { return client.fetch(origin, &identity); }); }

    // A valid profile of a guest: not linked, not eligible for ranked, no username yet. In the
    // changes an invalid QVariant removes a key, and any other value replaces or adds one.
    static QVariantMap profile(const QVariantMap &changes = {}) {
        QVariantMap p{{"account_id", QString(32, u'a')}, {"username", ""},    {"provider", "eos_guest"},
                      {"linked", false},                {"ranked_eligible", false}, {"name_changes_remaining", 1},
                      {"revision", 0},                  {"created_at", 1800000000}};
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (it.value().isValid()) {
                p.insert(it.key(), it.value());
            } else {
                p.remove(it.key());
            }
        }
        return p;
    }
    // The values fit together: xp lies below next_xp, and the earned amount comes with the id of a
    // match. The rule table breaks these links one at a time.
    static QVariantMap experience(const QVariantMap &changes = {}) {
        QVariantMap e{{"level", 3}, {"xp", 10}, {"next_xp", 200}, {"total_xp", 260}, {"earned", 40},
                      {"match", QString(32, u'c')}};
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) e.insert(it.key(), it.value());
        return e;
    }

    ServerProfile client;
};

TEST_F(ServerProfileTest, FetchRenameAndTheTermsSentinelAgainstTheServer) {
    // The later steps build on this one, since a rename or deletion needs a record that has been
    // fetched.
    const Outcome first = fetch(server.origin());
    ASSERT_EQ(first.completed.size(), 1) << first.failed.join(' ').toStdString();
    const QVariantMap held = client.current(&identity, server.origin());
    EXPECT_EQ(held.value("account_id").toString().size(), 32);
    EXPECT_TRUE(held.contains("experience"));
    // Same identity, different origin: the held record is not handed out.
    EXPECT_TRUE(client.current(&identity, scripted_origin()).isEmpty()) << "another server sees nothing";

    // This code arrives untranslated, unlike the texts expected further down, so a caller can
    // recognise it and show the terms. The same call succeeds once they are accepted.
    EXPECT_EQ(run([&] { return client.rename(server.origin(), &identity, "Kaptan_1"); }).failed,
              QStringList{"TERMS_REQUIRED"});
    accept_terms();
    const Outcome renamed = run([&] { return client.rename(server.origin(), &identity, "Kaptan_1"); });
    ASSERT_EQ(renamed.completed.size(), 1) << renamed.failed.join(' ').toStdString();
    EXPECT_EQ(client.profile.value("username"), "Kaptan_1");
    // The hyphen breaks the name rule, which allows 3 to 20 letters, digits or underscores.
    EXPECT_EQ(run([&] { return client.rename(server.origin(), &identity, "no-hyphens"); }).failed,
              QStringList{"Önce hesabını getir; kullanıcı adı 3–20 harf, rakam veya alt çizgi olmalı."});
    // A case change is free; another name takes a card, and there is none.
    EXPECT_EQ(run([&] { return client.rename(server.origin(), &identity, "KAPTAN_1"); }).failed.size(), 0);
    EXPECT_EQ(run([&] { return client.rename(server.origin(), &identity, "Kaptan_3"); }).failed,
              QStringList{"İsim Değiştirme Kartın yok."});

    // A deletion needs the record as held; an older revision is refused here, before any request.
    QVariantMap older = client.profile;
    // One revision behind the held record is enough for the refusal. The next call passes the
    // record as held and goes through.
    older.insert("revision", older.value("revision").toLongLong() - 1);
    EXPECT_EQ(run([&] { return client.delete_profile(server.origin(), &identity, older); }).failed,
              QStringList{"Profil değişti veya Google doğrulaması gerekiyor; hesabını yeniden getir."});
    const Outcome deleted = run([&] { return client.delete_profile(server.origin(), &identity, client.profile); });
    EXPECT_EQ(deleted.deleted, 1);
    // The record and the actor it belonged to must go together, or the client would keep an owner
    // without a profile.
    EXPECT_TRUE(client.profile.isEmpty());
    EXPECT_TRUE(client.profile_actor.isEmpty());
}

TEST_F(ServerProfileTest, AReplyForAnIdentityThatChangedKeepsNothing) {
    // Fetches a record first, so there is something to lose when the identity changes.
    ASSERT_EQ(fetch(server.origin()).completed.size(), 1);
    const QString actor = identity.actor_id;
    QSignalSpy failed(&client, &ServerProfile::failed);
    ASSERT_TRUE(client.fetch(server.origin(), &identity));
    // Changed while the request is under way. The reply then belongs to an actor who is no longer
    // current.
    identity.actor_id = QString(32, u'f');
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.busy; }, 5000));
    // Put back before the checks, so the empty current() below shows that the record was dropped
    // and not merely hidden from another actor.
    identity.actor_id = actor;
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Online oturum değişti; hesabını yeniden getir.");
    EXPECT_TRUE(client.profile.isEmpty());
    EXPECT_TRUE(client.profile_actor.isEmpty()) << "no record is kept under the old actor";
    EXPECT_TRUE(client.current(&identity, server.origin()).isEmpty());

    // A paused fetch's reply vanishes; the held record stays as it was.
    ASSERT_EQ(fetch(server.origin()).completed.size(), 1);
    const QVariantMap held = client.profile;
    QSignalSpy completed(&client, &ServerProfile::completed);
    ASSERT_TRUE(client.fetch(server.origin(), &identity));
    client.on_paused();
    // Gives a late reply 300 ms of running event loop to show itself. Checking at once would pass
    // even if the pause did nothing.
    QTest::qWait(300);
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_EQ(client.profile, held);
    // Acknowledging for another account sends nothing.
    EXPECT_FALSE(client.acknowledge_level(server.origin(), &identity, QString(32, u'0'), 2));
}

TEST_F(ServerProfileTest, ReplyRulesAndFailureTexts) {
    struct Case {
        QVariantMap packet;
        bool valid;
    };
    // Several limits show at their edge: xp 200 with next_xp 200 fails because it has to stay
    // below, and earned 5 fails without a match id. An empty level_up is allowed, but one that
    // names a level must give some reward, so 0 disks with 0 chests fails. A schema of 1.0 passes
    // as the whole number 1. The "google" row fails with linked still false.
    const Case rules[] = {
        {{{"schema", 1}, {"profile", profile()}}, true},
        {{{"schema", 1.0}, {"profile", profile({{"username", "Ab_4"}})}}, true},
        {{{"schema", 1}, {"profile", profile({{"provider", "google"}})}}, false},
        {{{"schema", 1}, {"profile", profile({{"ranked_eligible", true}})}}, false},
        {{{"schema", 1}, {"profile", profile({{"name_changes_remaining", 2}})}}, false},
        {{{"schema", 1}, {"profile", profile({{"account_id", QString(32, u'A')}})}}, false},
        {{{"schema", 1}, {"profile", profile({{"username", "İsim"}})}}, false},
        {{{"schema", 1}, {"profile", profile({{"extra", 1}})}}, false},
        {{{"schema", 1}, {"profile", profile({{"experience", experience()}})}}, true},
        {{{"schema", 1}, {"profile", profile({{"experience", experience({{"xp", 200}})}})}}, false},
        {{{"schema", 1}, {"profile", profile({{"experience", experience({{"earned", 112}})}})}}, false},
        {{{"schema", 1}, {"profile", profile({{"experience", experience({{"match", ""}, {"earned", 5}})}})}}, false},
        {{{"schema", 1}, {"profile", profile({{"experience", experience({{"level_up", QVariantMap{}}})}})}}, true},
        {{{"schema", 1},
          {"profile", profile({{"experience", experience({{"level_up", QVariantMap{{"level", 3}, {"disks", 0}, {"chests", 0}}}})}})}},
         false},
        {{{"schema", 1},
          {"profile", profile({{"experience", experience({{"level_up", QVariantMap{{"level", 3}, {"disks", 5}, {"chests", 4}}}})}})}},
         false},
        {{{"schema", 2}, {"profile", profile()}}, false},
    };
    for (const Case &c : rules) {
        // The rows have no names, so a failure prints the whole packet.
        EXPECT_EQ(ServerProfile::valid_response(c.packet), c.valid) << QJsonDocument::fromVariant(c.packet).toJson().toStdString();
    }
    // A well-formed answer that says nothing was deleted must not count as a deletion.
    EXPECT_FALSE(ServerProfile::deletion_response(QVariantMap{{"schema", 1}, {"deleted", false}}));

    struct Text {
        int status;
        const char *code;
        const char *text;
    };
    const Text texts[] = {
        {409, "NAME_TAKEN", "Bu kullanıcı adı kullanımda."},
        {409, "RENAME_CARD_CONFIRM", "İsim Değiştirme Kartı harcamasını onayla."},
        {409, "PROFILE_STALE", "Hesabın değişmiş; Yenile ile güncel bilgileri al."},
        {429, "PROFILE_RATE_LIMIT", "Çok sık denedin; biraz sonra tekrar dene."},
        {403, "GOOGLE_REAUTH_REQUIRED", "Bu işlem için bağlı Google hesabını yeniden doğrulamalısın."},
        {500, "WHATEVER", "Hesap bilgileri alınamadı; bağlantını ve sunucu adresini kontrol et."},
    };
    // Each row scripts the reply before fetching. Known codes have their own text, and an unknown
    // one such as "WHATEVER" falls back to the general connection message.
    for (const Text &t : texts) {
        script(t.status, QVariantMap{{"error", t.code}});
        EXPECT_EQ(fetch(scripted_origin()).failed, QStringList{QString::fromUtf8(t.text)}) << t.code;
    }
    // Status 200 is not enough: a body that breaks the profile rules ends in its own message,
    // apart from those for server errors.
    script(200, QVariantMap{{"schema", 1}, {"profile", profile({{"ranked_eligible", true}})}});
    EXPECT_EQ(fetch(scripted_origin()).failed, QStringList{"Hesap yanıtı doğrulanamadı."});
    // Reads the request of the last fetch, so the header goes out with a plain fetch and not only
    // with a rename.
    EXPECT_TRUE(scripted.last_header("X-Kovrat-Rename-Cards") == "1");
}

}  // namespace
}  // namespace kovrat
