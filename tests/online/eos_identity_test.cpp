/*
 * Takes the identity provider from stored connection settings to a signed-in actor, with a
 * temporary directory for the files of each test. Settings enter through import_values or
 * import_configuration and are saved in eos.cfg; login needs them, brings up the platform through
 * the binding, obtains a device id and connects. After that actor_id is set and connect tokens can
 * be copied, until shutdown clears both. Importing is refused while the platform is up, so
 * settings have to come before login. Binding subclasses replace single steps to reach failures
 * and odd replies.
 */
#include "online/identity/eos_identity.h"

#include "core/base/config_document.h"
#include "online/identity/eos_lifecycle.h"
#include "platform/connect_token.h"
#include "protocol/connect_token_check.h"
#include "platform/online_services_binding.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kovrat;

namespace {

// Returns a valid set of five settings with one entry replaced, or added when the key is new. An
// empty key leaves the set as it is, so a case differs from a valid one in a single place.
QVariantMap config(const QString &key = {}, const QVariant &value = {}) {
    QVariantMap values{{"product_id", "p"}, {"sandbox_id", "s"}, {"deployment_id", "d"},
                       {"client_id", "c"}, {"client_secret", "x"}};
    if (!key.isEmpty()) values.insert(key, value);
    return values;
}

// A binding whose steps can be refused, to follow the login's failure paths.
class ScriptedBinding : public OnlineServicesBinding {
public:
    bool refuse_platform = false;
    // A scripted result must be zero or more, since create_device_id takes anything negative as
    // "use the real one".
    int device_result = -1;  // -1: the real one
    bool refuse_connect = false;
    QString seen_name;
    int platform_creations = 0;

    bool platform_create(const QVariantMap &credentials) override {
        // Counted before the refusal, so refused attempts are included. A refusal skips the base
        // call, and the base platform stays down.
        ++platform_creations;
        return !refuse_platform && OnlineServicesBinding::platform_create(credentials);
    }
    int create_device_id(const QString &model) override {
        // The real call runs even when its result is replaced. What it sets up is therefore in
        // place when the table reports a duplicate id and login goes on to connect.
        const int real = OnlineServicesBinding::create_device_id(model);
        return device_result < 0 ? real : device_result;
    }
    bool connect_login(const QString &name) override {
        seen_name = name;
        return !refuse_connect && OnlineServicesBinding::connect_login(name);
    }
};

class IdentityTest : public kovrat::testing::TempDataDir {};

}  // namespace

TEST_F(IdentityTest, ConfigurationRuleTable) {
    struct Case {
        const char *name;
        QVariantMap values;
        bool saved;
    };
    // The length limit is inclusive: 512 characters pass and 513 do not. The row with blanks is
    // 512 long before trimming and 510 after, so it shows that outer blanks are accepted, not
    // which length is counted. The number 5 is refused rather than turned into text.
    const std::vector<Case> cases = {
        {"valid", config(), true},
        {"blanks only", config("client_id", "   "), false},
        {"512 characters", config("client_id", QString(512, 'a')), true},
        {"513 characters", config("client_id", QString(513, 'a')), false},
        {"510 with a blank each end", config("client_id", " " + QString(510, 'a') + " "), true},
        {"line feed", config("client_id", "a\nb"), false},
        {"carriage return", config("client_id", "a\rb"), false},
        {"number", config("client_id", 5), false},
        {"missing key", [] { QVariantMap v = config(); v.remove("sandbox_id"); return v; }(), false},
    };
    for (const Case &c : cases) {
        EOSIdentity identity;
        // The cases share one settings file. Left in place, a file saved by an accepted case would
        // make configuration_ready() true for a refused one.
        QFile::remove(identity.configuration_path);
        EXPECT_EQ(identity.import_values(c.values), c.saved) << c.name;
        EXPECT_EQ(identity.configuration_ready(), c.saved) << c.name;
    }
    // Saved trimmed, and only the five keys.
    EOSIdentity identity;
    QVariantMap six = config("client_id", " " + QString(510, 'a') + " ");
    // An unknown key does not fail the import; it is dropped, which is why five keys are counted
    // below.
    six.insert("sixth", "v");
    ASSERT_TRUE(identity.import_values(six));
    ConfigDocument stored;
    ASSERT_EQ(stored.load(identity.configuration_path), ConfigDocument::Error::OK);
    EXPECT_EQ(stored.value("eos", "client_id").toString().size(), 510);
    EXPECT_EQ(stored.keys("eos").size(), 5);
    EXPECT_EQ(stored.sections(), QStringList{"eos"});
}

TEST_F(IdentityTest, ImportOfAPickedFile) {
    EOSIdentity identity;
    ASSERT_TRUE(identity.import_values(config()));
    const QByteArray before = read("eos.cfg");

    ConfigDocument picked;
    // asKeyValueRange on a temporary moves the map into the range, so it lives as long as the
    // loop.
    for (auto [key, value] : config("product_id", "q").asKeyValueRange()) picked.set_value("eos", key, value);
    QByteArray text = picked.text().toUtf8();
    write("picked.cfg", text);
    EXPECT_TRUE(identity.import_configuration(path("picked.cfg")));
    EXPECT_EQ(identity.status, "Bağlantı ayarı bu cihaza kaydedildi.");

    // 8193 bytes: refused whatever it holds, and the stored file stays.
    const QByteArray kept = read("eos.cfg");
    // With a text of 100 bytes the filler is 8192 - 100 - 2 + 1 = 8091, and 100 + 2 + 8091 = 8193,
    // one byte over 8192.
    write("big.cfg", text + "\n;" + QByteArray(8192 - text.size() - 2 + 1, 'x'));
    EXPECT_FALSE(identity.import_configuration(path("big.cfg")));
    EXPECT_EQ(identity.status, "Bu dosya geçerli bir Kovrat bağlantı ayarı değil. Önceki ayar korundu.");
    EXPECT_EQ(read("eos.cfg"), kept);
    EXPECT_NE(kept, before);

    // A file that cannot be read has its own message, apart from the one for a file that is read
    // and refused.
    EXPECT_FALSE(identity.import_configuration(path("missing.cfg")));
    EXPECT_EQ(identity.status, "Seçilen bağlantı dosyası okunamadı.");
    write("junk.cfg", "[eos\nnot a config");
    EXPECT_FALSE(identity.import_configuration(path("junk.cfg")));
    EXPECT_EQ(read("eos.cfg"), kept);
}

TEST_F(IdentityTest, LoginMakesOneDeviceKeyAndSignsTokensForItsActor) {
    EOSIdentity identity;
    QSignalSpy failed(&identity, &IIdentityProvider::failed);
    identity.login("Ada");
    // The signal is counted without running an event loop, so login must report its outcome before
    // it returns. The success below relies on this too.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(),
              "Online bağlantı henüz hazır değil. Ana menüden internete bağlanmayı yeniden dene.");
    EXPECT_TRUE(identity.copy_connect_token().isEmpty());

    ASSERT_TRUE(identity.import_values(config()));
    QSignalSpy authenticated(&identity, &IIdentityProvider::authenticated);
    identity.login("Ada");
    ASSERT_EQ(authenticated.size(), 1);
    const QString actor = identity.actor_id;
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(actor).hasMatch());
    EXPECT_EQ(identity.status, "Profil hazır");
    EXPECT_TRUE(identity.binding()->relay_allowed());
    const QString token = identity.copy_connect_token();
    EXPECT_EQ(ConnectTokenCheck::verify(token.toLatin1(), QDateTime::currentSecsSinceEpoch()), actor);
    EXPECT_FALSE(identity.import_values(config()));  // the platform is up

    // The same device logs in as the same actor; the key was written once.
    const QByteArray key = read(OnlineServicesBinding::KEY_FILE);
    EXPECT_EQ(identity.shutdown(), OnlineServicesBinding::SUCCESS);
    EXPECT_TRUE(identity.actor_id.isEmpty());
    EXPECT_TRUE(identity.copy_connect_token().isEmpty());
    // With the platform already down, a second shutdown is harmless and answers NOT_CONFIGURED
    // instead of SUCCESS.
    EXPECT_EQ(identity.shutdown(), OnlineServicesBinding::NOT_CONFIGURED);
    // Nothing is imported here: this object logs in with the settings the first one saved, and the
    // same key file gives the same actor.
    EOSIdentity again;
    again.login("Ada");
    EXPECT_EQ(again.actor_id, actor);
    EXPECT_EQ(read(OnlineServicesBinding::KEY_FILE), key);

    // Another device (another key) is another guest.
    QFile::remove(path(OnlineServicesBinding::KEY_FILE));
    EOSIdentity fresh;
    fresh.login("Ada");
    EXPECT_FALSE(fresh.actor_id.isEmpty());
    EXPECT_NE(fresh.actor_id, actor);
}

TEST_F(IdentityTest, LoginFailureTable) {
    // The temporary object is gone after this line, but the settings it saved serve all the cases
    // below.
    ASSERT_TRUE(EOSIdentity().import_values(config()));
    struct Case {
        const char *name;
        bool refuse_platform;
        int device_result;
        bool refuse_connect;
        QString failure;
        bool platform_active;
    };
    // A refused platform leaves platform_active false, while the later failures leave it up. A
    // device id that exists already counts as success, so that row has no failure text.
    const std::vector<Case> cases = {
        {"platform refused", true, -1, false,
         "EOS başlatılamadı; ürün/politika/Android SDK yapılandırmasını kontrol edin.", false},
        {"device id refused", false, OnlineServicesBinding::INVALID_PARAMETERS, false,
         "EOS Device ID: EOS_InvalidParameters", true},
        {"existing device id", false, OnlineServicesBinding::DUPLICATE_NOT_ALLOWED, false, "", true},
        {"connect refused", false, -1, true,
         "EOS Connect giriş başarısız; client policy ve ağ erişimini kontrol edin.", true},
    };
    for (const Case &c : cases) {
        ScriptedBinding binding;
        binding.refuse_platform = c.refuse_platform;
        binding.device_result = c.device_result;
        binding.refuse_connect = c.refuse_connect;
        // The identity keeps using this pointer, so the binding is declared first and destroyed
        // last.
        EOSIdentity identity(nullptr, &binding);
        QSignalSpy failed(&identity, &IIdentityProvider::failed);
        // The six blanks must go before the name is cut to 24 characters. Cutting first would
        // leave just 18 characters of the name, and seen_name would not match.
        identity.login("      " + QString("Uzun İsimli Bir Oyuncu Adı Burada"));
        EXPECT_FALSE(identity.busy) << c.name;
        EXPECT_EQ(identity.platform_active, c.platform_active) << c.name;
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(failed.isEmpty()) << c.name;
            EXPECT_EQ(binding.seen_name, QString("Uzun İsimli Bir Oyuncu Adı Burada").left(24)) << c.name;
        } else {
            ASSERT_EQ(failed.size(), 1) << c.name;
            EXPECT_EQ(failed.at(0).at(0).toString(), c.failure) << c.name;
            EXPECT_TRUE(identity.actor_id.isEmpty()) << c.name;
        }
        if (c.refuse_connect) {
            // The platform is up: no import; a second login sets the platform up again.
            EXPECT_FALSE(identity.import_values(config()));
            // The same identity tries again after the failure: one platform creation from the
            // first login and one from this login make the 2 expected below.
            binding.refuse_connect = false;
            identity.login("Ada");
            EXPECT_EQ(binding.platform_creations, 2);
            EXPECT_FALSE(identity.actor_id.isEmpty());
        }
    }
}

TEST_F(IdentityTest, TokensFromAnotherUserOrTooLongAreNotHandedOut) {
    ASSERT_TRUE(EOSIdentity().import_values(config()));
    class OddBinding : public OnlineServicesBinding {
    public:
        QVariantMap reply;
        // This is the sole override, so login takes the normal path and only the token reply is
        // scripted.
        QVariantMap copy_id_token() override { return reply; }
    } binding;
    EOSIdentity identity(nullptr, &binding);
    identity.login("Ada");
    ASSERT_FALSE(identity.actor_id.isEmpty());
    const QString me = identity.actor_id;
    // Each row breaks one condition: the token belongs to another user, has 4097 characters, is
    // not text, or comes with a result other than 0.
    const std::vector<QVariantMap> refused = {
        {{"result", 0}, {"product_user_id", "ffffffffffffffffffffffffffffffff"}, {"json_web_token", "t"}},
        {{"result", 0}, {"product_user_id", me}, {"json_web_token", QString(4097, 't')}},
        {{"result", 0}, {"product_user_id", me}, {"json_web_token", 5}},
        {{"result", 4}, {"product_user_id", me}, {"json_web_token", "t"}},
    };
    for (const QVariantMap &reply : refused) {
        binding.reply = reply;
        EXPECT_TRUE(identity.copy_connect_token().isEmpty());
    }
    // A token of exactly 4096 characters is still handed out, which puts the limit between this
    // and the 4097 above.
    binding.reply = {{"result", 0}, {"product_user_id", me}, {"json_web_token", QString(4096, 't')}};
    EXPECT_EQ(identity.copy_connect_token().size(), 4096);
}
