// The way online: the single entry of every online destination, the lobby it selects, the connection page that
// sets up a fresh device's online-services configuration from the game server, and the identity's and the
// connection's outcomes that carry the road on.
#include "core/base/log.h"
#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"
#include "online/voice/eos_voice_service.h"
#include "pages/connection_setup_page.h"
#include "pages/room_create_page.h"
#include "platform/server_address.h"
#include "services/release_check.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace kovrat {

EOSSetup *MainController::online_setup() {
    if (setup_client) return setup_client;
    setup_client = new EOSSetup(this);
    connect(setup_client, &EOSSetup::failed, this, [this](const QString &reason) { message(reason); });
    // The configuration arrives for the connection page only: it is stored, then the device logs in with it.
    connect(setup_client, &EOSSetup::completed, this, [this](const QVariantMap &configuration) {
        if (router.screen() != Screen::CONNECTION || exiting) return;
        QuickMatchRoad *online = _make_road();
        if (online->import_configuration(configuration)) {
            online->login(prefs.nickname);
        } else {
            message(QString::fromUtf8(SETUP_NOT_SAVED));
        }
    });
    return setup_client;
}

ILobbyService *MainController::current_lobby() const { return lobby; }
ITransport *MainController::current_transport() const { return transport; }

// The single entry into every online destination, its gates in order: the required update, the name, the
// lobby, the device's configuration, then the sign-in routing (at once when the identity is already signed in).
void MainController::online_from_menu(const QString &destination) {
    // Onboarding first: nothing online opens over the welcome page.
    if (router.screen() == Screen::WELCOME) return;
    warming_home_connection = false;
    if (!online_allowed) {
        message(QString::fromUtf8(ONLINE_MISSING));
        return;
    }
    // A required update turns every online entry into the updates page.
    if (release_check && release_check->state() == ReleaseCheck::State::REQUIRED) {
        updates_page();
        return;
    }
    login_destination = destination;
    if (destination == u"cup" || destination == u"ranked") connection_mode = QStringLiteral("server");
    const QString typed = name_input ? name_input->text().trimmed() : prefs.nickname.trimmed();
    if (typed.isEmpty()) {
        message(QString::fromUtf8(NAME_NEEDED));
        return;
    }
    prefs.nickname = typed;
    // The room creation form's size stays chosen for the form the road may open again.
    if (room_form && router.screen() == Screen::CREATE) {
        if (const qint64 size = room_form->team_size()->currentData().toLongLong(); size > 0) team_size = size;
    }
    if (!select_provider()) return;
    QuickMatchRoad *online = _make_road();
    if (!online->configuration_ready()) {
        connection_setup_page();
        return;
    }
    if (!online->device_identity().actor_id.isEmpty()) {
        _online_authenticated();
    } else {
        online->login(prefs.nickname);
    }
}

// The game server's lobby becomes the current one (the only lobby this program plays in: the connection mode is
// always the server's). Refused, with the reason on the status line, while another lobby still holds a room, or
// without a valid server address; a refusal leaves the lobby, the transport and the page as they were.
bool MainController::select_provider() {
    QuickMatchRoad *online = _make_road();
    ILobbyService *next = &online->lobby;
    if (lobby && lobby != next && (!lobby->view.isEmpty() || lobby->resuming)) {
        message(QString::fromUtf8(LEAVE_ROOM_FIRST));
        return false;
    }
    if (!ServerAddress::valid(server_url)) {
        message(QString::fromUtf8(SERVER_ADDRESS_NEEDED));
        return false;
    }
    if (lobby != next) {
        lobby = next;
        // The voice chat starts over on the new lobby, its microphone off.
        if (voice) {
            voice->enabled = true;
            voice->bind_dedicated(&online->lobby);
        }
    }
    online->lobby.display_name = prefs.nickname;
    online->lobby.disk_skin = prefs.disk_skin;
    return true;
}

// The connection page: its back button leaves the access flow, and once the frame is done the automatic setup
// begins.
void MainController::connection_setup_page() {
    const auto leave = [this] {
        if (setup_client) setup_client->cancel();
        leave_access();
    };
    PageKit::Frame frame = router.show_frame(Screen::CONNECTION, QStringLiteral("OYNA"), QString());
    router.set_back(leave);
    auto *page = new ConnectionSetupPage(kit, frame, welcome_required);
    connect(page, &ConnectionSetupPage::back_requested, this, leave);
    QTimer::singleShot(0, this, &MainController::begin_automatic_setup);
}

void MainController::begin_automatic_setup() {
    if (router.screen() != Screen::CONNECTION || exiting) return;
    EOSSetup *client = online_setup();
    QuickMatchRoad *online = _make_road();
    if (client->busy || online->identity_busy()) return;
    if (online->configuration_ready()) {
        if (online->device_identity().actor_id.isEmpty()) {
            online->login(prefs.nickname);
        } else {
            _online_authenticated();
        }
        return;
    }
    client->start_automatic(server_url);
}

// The identity's outcomes and the connection's readiness, wired once with the road.
void MainController::_wire_connection() {
    EOSIdentity &identity = road->device_identity();
    connect(&identity, &IIdentityProvider::failed, this, &MainController::_identity_failed);
    connect(&identity, &IIdentityProvider::authenticated, this, [this] { _online_authenticated(); });
    connect(road, &QuickMatchRoad::admitted, this, &MainController::_connection_ready);
}

void MainController::_identity_failed(const QString &text) {
    // A cold recovery and the home page's quiet restore give up without a word.
    if (login_destination == u"match-recovery") {
        cancel_cold_match_recovery();
        return;
    }
    if (login_destination == u"home-profile") {
        login_destination = QStringLiteral("rooms");
        return;
    }
    message(text);
}

// The socket is admitted: it becomes the current transport while the game server's lobby is the current one. A
// connection warmed up from the home page changes no page.
void MainController::_connection_ready() {
    if (!road || lobby != &road->lobby) return;
    transport = &road->transport;
    if (warming_home_connection) {
        warming_home_connection = false;
        Log::event(QStringLiteral("online_warmed"), {});
    }
}

}  // namespace kovrat
