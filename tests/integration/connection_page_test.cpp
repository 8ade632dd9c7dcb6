// The connection page of a device without an online-services configuration, against the real kovrat-server on
// loopback: the automatic setup fetches the configuration from the server's "/bootstrap", stores it and logs in,
// and the online road goes on; a setup that fails shows its text and the page stays until the player leaves.
#include "core/base/config_document.h"
#include "core/base/data_folder.h"
#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"
#include "pages/connection_setup_page.h"
#include "pages/room_create_page.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "shell/screen_print.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/wait_until.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

const QString UNREADY = QStringLiteral("Online bağlantı hizmeti şu anda hazır değil. Biraz sonra yeniden dene.");
const QString UNREACHABLE =
    QStringLiteral("Kurulum sunucusuna ulaşılamadı. İnternet bağlantını kontrol edip tekrar dene.");

bool until(const std::function<bool()> &done, qint64 limit_ms = 9000) {
    return kovrat::testing::wait_until(done, limit_ms);
}

QString configuration_file() { return DataFolder::file(QStringLiteral("eos.cfg")); }

// The five values the configuration file holds ({} when it does not load).
QVariantMap stored_values() {
    ConfigDocument cfg;
    if (cfg.load(configuration_file()) != ConfigDocument::Error::OK) return {};
    QVariantMap values;
    for (const QString &key : EOSIdentity::CONFIG_KEYS) values.insert(key, cfg.value(QStringLiteral("eos"), key));
    return values;
}

struct Device : kovrat::testing::ShellPhone {
    using ShellPhone::ShellPhone;
    QStringList labels() const {
        QStringList texts;
        if (controller->pages().page()) {
            for (QLabel *label : controller->pages().page()->findChildren<QLabel *>()) texts.append(label->text());
        }
        return texts;
    }
    bool setup_busy() const { return controller->online_setup()->busy; }
};

class ConnectionPageTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
    }
    // The configuration the server hands out, as its data folder keeps it.
    QVariantMap served_values() const {
        QFile file(QDir(server.data_folder()).filePath(QStringLiteral("online_services.json")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
    }
    ServerProcess server;
};

// A fresh data folder, and one whose stored configuration is broken: the quick match opens the connection page,
// whose setup stores the server's configuration and logs in, and the road goes on to the account's gate.
TEST_F(ConnectionPageTest, AMissingOrBrokenConfigurationIsSetUpFromTheServerOnTheWayOnline) {
    struct Case {
        const char *what;
        QByteArray stored;  // the file before; empty: none
    };
    const Case cases[] = {
        {"fresh data folder", {}},
        {"a key missing", "[eos]\nproduct_id=\"a\"\nsandbox_id=\"b\"\ndeployment_id=\"c\"\nclient_id=\"d\"\n"},
        {"not configuration text", "\x01\x02 nothing of the kind"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(configuration_file());
        if (!c.stored.isEmpty()) {
            QFile file(configuration_file());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.stored);
        }
        Device device(server.origin());
        EXPECT_EQ(device.controller->current_lobby(), nullptr) << "no lobby before the first selection";
        device.controller->online_from_menu(QStringLiteral("quick"));
        ASSERT_EQ(device.controller->screen(), Screen::CONNECTION) << device.status().toStdString();
        EXPECT_TRUE(device.labels().contains(u"OYNA"));
        auto *page = device.controller->pages().page_as<ConnectionSetupPage>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->back_button()->text(), u"‹ Ana menü");
        EXPECT_EQ(device.controller->current_lobby(), &device.controller->existing_road()->lobby) << "the game server's lobby is selected";
        EXPECT_EQ(device.controller->current_transport(), nullptr) << "no socket yet";

        // The setup begins once the frame is done; the stored configuration is the server's.
        ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::PROFILE; })) << device.status().toStdString();
        EXPECT_TRUE(device.controller->existing_road()->configuration_ready());
        EXPECT_EQ(stored_values(), served_values());
        EXPECT_EQ(device.controller->current_profile_tab(), u"edit") << "a fresh guest picks a username first";
        ASSERT_TRUE(until([&] { return device.controller->existing_road()->signed_in(); }));
        EXPECT_EQ(device.controller->current_transport(), &device.controller->existing_road()->transport);

        // Set up now: the next online entry goes straight on.
        device.controller->menu();
        device.controller->online_from_menu(QStringLiteral("quick"));
        EXPECT_EQ(device.controller->screen(), Screen::PROFILE);
    }
}

// A setup that fails shows its text on the page, which stays with nothing stored; its back button leads home,
// and a later attempt with the server reachable sets the device up.
TEST_F(ConnectionPageTest, AFailedSetupShowsWhyAndThePageStaysUntilThePlayerLeaves) {
    struct Case {
        const char *what;
        QString origin;
        QString text;
    };
    const Case cases[] = {
        // The release origin is the server's, but it hands out no configuration.
        {"a server without the setup", server.release_origin(), UNREADY},
        {"no server at all", QStringLiteral("http://127.0.0.1:1"), UNREACHABLE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Device device(c.origin);
        device.controller->online_from_menu(QStringLiteral("rooms"));
        ASSERT_EQ(device.controller->screen(), Screen::CONNECTION);
        ASSERT_TRUE(until([&] { return device.status() == c.text; })) << device.status().toStdString();
        EXPECT_FALSE(device.setup_busy());
        EXPECT_EQ(device.controller->screen(), Screen::CONNECTION) << "the page stays";
        EXPECT_FALSE(QFile::exists(configuration_file()));
        EXPECT_FALSE(device.controller->existing_road()->signed_in());
        device.controller->pages().page_as<ConnectionSetupPage>()->back_button()->click();
        EXPECT_EQ(device.controller->screen(), Screen::MENU);
    }

    Device device(server.release_origin());
    device.controller->online_from_menu(QStringLiteral("rooms"));
    ASSERT_TRUE(until([&] { return device.status() == UNREADY; }));
    // The back key leaves as the button does; the next try on the game server's own origin gets through.
    device.controller->handle_back(false);
    EXPECT_EQ(device.controller->screen(), Screen::MENU);
    EXPECT_FALSE(device.controller->is_exiting());
    device.controller->set_server_url(server.origin());
    device.controller->online_from_menu(QStringLiteral("rooms"));
    ASSERT_EQ(device.controller->screen(), Screen::CONNECTION);
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::PROFILE; })) << device.status().toStdString();
    EXPECT_EQ(stored_values(), served_values());
}

// A configuration that arrives but cannot be stored is reported, and the device does not log in with it.
TEST_F(ConnectionPageTest, AConfigurationThatCannotBeStoredIsReported) {
    ASSERT_TRUE(QDir().mkpath(configuration_file()));  // a folder where the file should go
    Device device(server.origin());
    device.controller->online_from_menu(QStringLiteral("quick"));
    ASSERT_EQ(device.controller->screen(), Screen::CONNECTION);
    ASSERT_TRUE(until([&] { return device.status() == QString::fromUtf8(MainController::SETUP_NOT_SAVED); }))
        << device.status().toStdString();
    EXPECT_EQ(device.controller->screen(), Screen::CONNECTION);
    EXPECT_FALSE(device.controller->existing_road()->configuration_ready());
    EXPECT_TRUE(device.controller->existing_road()->device_identity().actor_id.isEmpty()) << "no login without it";
    EXPECT_FALSE(device.controller->existing_road()->signed_in());
}

// An invalid server address refuses the lobby selection: the page, the lobby and the transport stay as they
// were and nothing is set up.
TEST_F(ConnectionPageTest, ARefusedSelectionLeavesLobbyTransportAndPage) {
    Device device(QStringLiteral("ftp://127.0.0.1"));
    device.controller->online_from_menu(QStringLiteral("quick"));
    EXPECT_EQ(device.controller->screen(), Screen::MENU);
    EXPECT_EQ(device.status(), QString::fromUtf8(MainController::SERVER_ADDRESS_NEEDED));
    // From the room creation form the entry keeps the form's team size before it is refused.
    device.controller->create_page(QStringLiteral("turbo"));
    ASSERT_EQ(device.controller->screen(), Screen::CREATE);
    QComboBox *sizes = device.controller->room_create_page()->team_size();
    sizes->setCurrentIndex(sizes->findData(3));
    device.controller->online_from_menu(QStringLiteral("turbo"));
    EXPECT_EQ(device.controller->screen(), Screen::CREATE);
    EXPECT_EQ(device.controller->match_team_size(), 3);
    EXPECT_EQ(device.status(), QString::fromUtf8(MainController::SERVER_ADDRESS_NEEDED));
    EXPECT_EQ(device.controller->current_lobby(), nullptr);
    EXPECT_EQ(device.controller->current_transport(), nullptr);
    EXPECT_FALSE(device.controller->online_setup()->busy);
    EXPECT_FALSE(QFile::exists(configuration_file()));
}

// A device that holds a configuration already never sees the page: its identity logs in with it at once.
TEST_F(ConnectionPageTest, AConfiguredDeviceGoesStraightOn) {
    ASSERT_TRUE(kovrat::testing::store_online_configuration());
    const QVariantMap before = stored_values();
    Device device(server.origin());
    device.controller->online_from_menu(QStringLiteral("quick"));
    EXPECT_NE(device.controller->screen(), Screen::CONNECTION);
    EXPECT_EQ(device.controller->existing_road()->device_identity().actor_id, device.controller->existing_road()->key_actor());
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::PROFILE; })) << device.status().toStdString();
    EXPECT_EQ(stored_values(), before) << "nothing fetched, nothing replaced";
}

}  // namespace
}  // namespace kovrat
