/*
 * Runs one device's session with the online services and hands out its lobbies and mesh peer.
 * State builds up in order: platform_create raises platform_up, create_device_id loads the key,
 * and connect_login derives the user id from it. Lobby and mesh calls check that state and then
 * pass the user id to the attached hub, which holds the shared records. Results come back as
 * codes, empty pointers or empty optionals. The overloads taking voice options run the plain call
 * first and then open voice on the handle it returned.
 */
#include "platform/online_services_binding.h"

#include "core/base/data_folder.h"
#include "platform/connect_token.h"
#include "platform/mesh_peer.h"
#include "platform/online_lobby.h"
#include "platform/online_services_hub.h"
#include "platform/rtc_audio.h"

#include <QDateTime>
#include <QFile>

namespace kovrat {

OnlineServicesBinding::OnlineServicesBinding(QObject *parent)
    : QObject(parent), wall_clock([] { return QDateTime::currentSecsSinceEpoch(); }) {}

// UNEXPECTED_ERROR has no case of its own: it shares the default with codes outside the enum.
QString OnlineServicesBinding::result_name(int result) {
    switch (result) {
    case SUCCESS: return QStringLiteral("EOS_Success");
    case NOT_CONFIGURED: return QStringLiteral("EOS_NotConfigured");
    case INVALID_PARAMETERS: return QStringLiteral("EOS_InvalidParameters");
    case DUPLICATE_NOT_ALLOWED: return QStringLiteral("EOS_DuplicateNotAllowed");
    case INVALID_USER: return QStringLiteral("EOS_InvalidUser");
    case NOT_FOUND: return QStringLiteral("EOS_NotFound");
    case NO_CONNECTION: return QStringLiteral("EOS_NoConnection");
    case LIMIT_EXCEEDED: return QStringLiteral("EOS_LimitExceeded");
    default: return QStringLiteral("EOS_UnexpectedError");
    }
}

QString OnlineServicesBinding::key_path() const {
    return DataFolder::file(QString::fromLatin1(KEY_FILE));
}

void OnlineServicesBinding::configure(bool, double) {}

// Whitespace-only values count as blank. A refusal returns before platform_up is touched, so a
// platform that was already up stays up.
bool OnlineServicesBinding::platform_create(const QVariantMap &credentials) {
    for (const QVariant &value : credentials) {
        if (value.toString().trimmed().isEmpty()) return false;
    }
    platform_up = true;
    return true;
}

int OnlineServicesBinding::create_device_id(const QString &) {
    if (!platform_up) return NOT_CONFIGURED;
    // Must be read before the key is loaded, because loading may create the file and a first run
    // would then look like a repeat one.
    const bool existed = QFile::exists(key_path());
    if (!key.load_or_create(key_path())) return UNEXPECTED_ERROR;
    return existed ? DUPLICATE_NOT_ALLOWED : SUCCESS;
}

bool OnlineServicesBinding::connect_login(const QString &display_name) {
    if (!platform_up || !key.valid()) return false;
    display = display_name;
    // The id comes from the public key alone; changing the display name leaves it as it is.
    user = DeviceKey::actor_of(key.public_der());
    return true;
}

QString OnlineServicesBinding::product_user_id() const {
    return user;
}

// Makes a new token on each call, stamped with wall_clock's current time. Failure maps hold just
// "result", so callers reading the other keys get empty values.
QVariantMap OnlineServicesBinding::copy_id_token() {
    if (!platform_up || user.isEmpty()) return {{QStringLiteral("result"), int(INVALID_USER)}};
    const QString token = ConnectToken::make(key, wall_clock());
    if (token.isEmpty()) return {{QStringLiteral("result"), int(UNEXPECTED_ERROR)}};
    return {{QStringLiteral("result"), int(SUCCESS)},
            {QStringLiteral("product_user_id"), user},
            {QStringLiteral("json_web_token"), token}};
}

void OnlineServicesBinding::set_relay_allowed(bool allowed) {
    relays = allowed;
}

// The key file stays on disk, so after another platform_create, create_device_id finds it and
// answers DUPLICATE_NOT_ALLOWED. The hub and display name are kept too.
int OnlineServicesBinding::platform_release_and_shutdown() {
    if (!platform_up) return NOT_CONFIGURED;
    platform_up = false;
    user.clear();
    key = DeviceKey();
    return SUCCESS;
}

void OnlineServicesBinding::attach_hub(OnlineServicesHub *value) {
    hub = value;
}

std::unique_ptr<MeshPeer> OnlineServicesBinding::create_mesh_peer() {
    if (!hub || !platform_up || user.isEmpty()) return nullptr;
    return std::make_unique<MeshPeer>(hub, user);
}

std::optional<QList<LobbyDetails>> OnlineServicesBinding::search_lobbies(const QString &bucket) {
    if (!hub || !platform_up) return std::nullopt;
    // The user id is not checked here; the hub's own search answers nothing for an empty one.
    return hub->search(user, bucket);
}

std::unique_ptr<OnlineLobby> OnlineServicesBinding::create_lobby(const LobbySettings &settings) {
    if (!hub || !platform_up || user.isEmpty()) return nullptr;
    const QString id = hub->create_lobby(user, settings);
    if (id.isEmpty()) return nullptr;
    return std::make_unique<OnlineLobby>(hub, id, user);
}

std::unique_ptr<OnlineLobby> OnlineServicesBinding::join_lobby(const QString &lobby_id) {
    if (!hub || !platform_up || user.isEmpty()) {
        // Also covers a missing login, so last_join_result never shows a stale code from an
        // earlier join.
        join_result = NOT_CONFIGURED;
        return nullptr;
    }
    join_result = hub->join_lobby(user, lobby_id);
    if (join_result != SUCCESS) return nullptr;
    return std::make_unique<OnlineLobby>(hub, lobby_id, user);
}

void OnlineServicesBinding::set_rtc(RtcAudio *value) {
    rtc = value;
}

void OnlineServicesBinding::_open_voice(OnlineLobby *lobby, const RtcLocalOptions &local) {
    if (!lobby || !rtc) return;
    // The token callback can outlive the binding, so it holds a guarded pointer and yields an
    // empty string once the binding is gone. It asks for a token when called, not now, which keeps
    // the token's time current.
    QPointer<OnlineServicesBinding> self(this);
    lobby->open_voice(rtc, local, [self] {
        if (!self) return QString();
        return self->copy_id_token().value(QStringLiteral("json_web_token")).toString();
    });
}

std::unique_ptr<OnlineLobby> OnlineServicesBinding::create_lobby(const LobbySettings &settings,
                                                                 const RtcLocalOptions &local) {
    // The one-argument call is virtual, so a subclass's override is used here as well. A refusal
    // gives a null lobby, which _open_voice ignores.
    std::unique_ptr<OnlineLobby> lobby = create_lobby(settings);
    _open_voice(lobby.get(), local);
    return lobby;
}

std::unique_ptr<OnlineLobby> OnlineServicesBinding::join_lobby(const QString &lobby_id, const RtcLocalOptions &local) {
    std::unique_ptr<OnlineLobby> lobby = join_lobby(lobby_id);
    _open_voice(lobby.get(), local);
    return lobby;
}

std::optional<QList<LobbyInvitation>> OnlineServicesBinding::received_invitations() {
    if (!hub || !platform_up || user.isEmpty()) return std::nullopt;
    return hub->invitations(user);
}

}  // namespace kovrat
