/*
 * Runs the server link as a state machine around two children: the session reports connected or
 * failed, and the room service reports whether the server let the device back into its room. A
 * first connection is READY once the session connects, while a recovery also waits for the room to
 * come back. Losses land in _failure(), which either gives up or sets retry_at; update() has to
 * keep running for that retry and the two deadlines to take effect. What can be resumed is
 * cold_target or the view the room service still holds.
 */
#include "online/server/dedicated_connection.h"

#include "platform/server_address.h"
#include "core/base/config_document.h"
#include "core/base/monotonic_clock.h"
#include "core/base/strict.h"
#include "core/records/room_invite.h"
#include "core/sim/game_config.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_session.h"
#include "online/server/dedicated_transport.h"
#include "online/identity/eos_identity.h"
#include "protocol/message_keys.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

const QString TEXT_PREPARING = QStringLiteral("Oyun hazırlanıyor…");
const QString TEXT_RECONNECTING = QStringLiteral("Bağlantı yeniden kuruluyor…");
const QString TEXT_RETRYING = QStringLiteral("Bağlantı kesildi · yeniden deneniyor…");
const QString TEXT_RESTORED = QStringLiteral("Bağlantı yeniden kuruldu");
const QString TEXT_BAD_URL = QStringLiteral("Geçerli bir sunucu adresi gerekli.");
const QString TEXT_ROOM_ENDED = QStringLiteral("Önceki oda oturumu sona erdi; oda listesinden yeniden katılın.");
const QString TEXT_IN_USE = QStringLiteral("Hesabın başka bir cihazda çevrim içi. O cihazdan çıkıp yeniden bağlan.");
const QString TEXT_REVOKED =
    QStringLiteral("Hesap erişimin değiştiği için maç oturumun kapatıldı. Profilini yenileyip tekrar giriş yap.");
const QString TEXT_GAVE_UP = QStringLiteral("Sunucuya geri bağlanılamadı. Tekrar dene veya odadan çık.");
const QString TEXT_ADMISSION_TIMEOUT = QStringLiteral("Oda geri dönüşü zaman aşımı.");

}  // namespace

DedicatedConnection::DedicatedConnection(const RemoteMarket &market, QObject *parent)
    : QObject(parent), _market(market) {}

DedicatedConnection::~DedicatedConnection() = default;

DedicatedSession *DedicatedConnection::create_session() { return new DedicatedSession(this); }

// Does nothing once the session exists, so open() and resume_after_restart() both call it first
// and can rely on the children being there.
void DedicatedConnection::enter_tree() {
    if (session) return;
    session = create_session();
    lobby = new DedicatedLobbyService(_market, this);
    connect(session, &DedicatedSession::connected, this, &DedicatedConnection::_connected);
    connect(session, &DedicatedSession::failed, this, &DedicatedConnection::_failure);
    connect(lobby, &ILobbyService::resumed, this, &DedicatedConnection::_resumed);
    connect(lobby, &DedicatedLobbyService::resume_rejected, this, &DedicatedConnection::_room_error);
    connect(lobby, &DedicatedLobbyService::abandoned, this, &DedicatedConnection::close);
}

QVariantMap DedicatedConnection::match_hint(const ConfigDocument &cfg) {
    const std::optional<QVariantMap> hint = Strict::map(cfg.value(QStringLiteral("match_recovery"), QStringLiteral("target")));
    if (!hint) return {};
    const QVariant epoch = hint->value(QStringLiteral("epoch"));
    // The epoch must already be stored as an integer: 5 passes, while the text "5", 5.0 and 0 all
    // give an empty hint.
    const bool integer = epoch.typeId() == QMetaType::Int || epoch.typeId() == QMetaType::LongLong;
    if (!Strict::hex(hint->value(QStringLiteral("actor")), 32, true) ||
        hint->value(QStringLiteral("url")).typeId() != QMetaType::QString ||
        !ServerAddress::valid(hint->value(QStringLiteral("url")).toString()) ||
        !RoomInvite::valid_room(hint->value(QStringLiteral("room"))) || !integer || epoch.toLongLong() <= 0) {
        return {};
    }
    return *hint;
}

// The lobby's _lost() leaves its view in place, so a view that is not empty means a room to go
// back to.
bool DedicatedConnection::_something_to_resume() const {
    return !cold_target.isEmpty() || (lobby && !lobby->view.isEmpty());
}

bool DedicatedConnection::_attempt() {
    // On a loss the lobby sets resuming from its view, which is empty in a cold resume, so the
    // flag is raised again for each attempt.
    if (!cold_target.isEmpty()) lobby->resuming = true;
    attempts += 1;
    retry_at = 0;
    emit changed(state == CONNECTING ? TEXT_PREPARING : TEXT_RECONNECTING);
    const bool started = session->open(base_url, identity);
    // Rewires the lobby when the session has a different transport; otherwise its signal
    // connections stay as they are.
    if (started && session->transport && lobby->transport != session->transport) lobby->setup(session->transport);
    return started;
}

bool DedicatedConnection::open(const QString &url, EOSIdentity *provider) {
    enter_tree();
    if (state == CONNECTING || state == RECOVERING || !ServerAddress::valid(url)) {
        emit failed(TEXT_BAD_URL);
        return false;
    }
    base_url = url;
    identity = provider;
    state = CONNECTING;
    attempts = 0;
    return _attempt();
}

bool DedicatedConnection::resume_after_restart(const QString &url, EOSIdentity *provider, const QVariantMap &target) {
    enter_tree();
    if (state != CLOSED || !provider || target.value(QStringLiteral("url")).toString() != url ||
        target.value(QStringLiteral("actor")).toString() != provider->actor_id) {
        return false;
    }
    cold_target = target;
    base_url = url;
    identity = provider;
    // Starting in RECOVERING makes _failure() keep the shorter deadline set here instead of
    // opening a new 45-second window.
    state = RECOVERING;
    lobby->resuming = true;
    deadline = MonotonicClock::msec() + qint64(std::lround(GameConfig::QUICK_REJOIN_SECONDS * 1000.0));
    attempts = 0;
    return _attempt();
}

void DedicatedConnection::_connected(const QString &) {
    if (state == CLOSED) return;
    // A working link does not end a recovery: the state stays RECOVERING until the lobby emits
    // resumed, or admission_deadline passes and update() treats it as another loss.
    if (lobby->resuming && _something_to_resume()) {
        const bool cold = !cold_target.isEmpty();
        admission_deadline = MonotonicClock::msec() + (cold ? COLD_ADMISSION_MS : WARM_ADMISSION_MS);
        const QVariantMap &target = cold ? cold_target : lobby->view;
        // A saved target names its room under ROOM, a room view under ID, hence the fallback.
        lobby->_send({{MessageKeys::TYPE, MessageKeys::RESUME},
                      {MessageKeys::ROOM, target.value(MessageKeys::ROOM, target.value(MessageKeys::ID))},
                      {MessageKeys::EPOCH, target.value(MessageKeys::EPOCH)}});
        return;
    }
    state = READY;
    emit connection_ready();
}

void DedicatedConnection::_resumed() {
    // From here on the lobby's view is what a later loss resumes, with the warm delays and
    // admission time.
    cold_target.clear();
    state = READY;
    admission_deadline = 0;
    retry_at = 0;
    emit changed(TEXT_RESTORED);
    emit connection_ready();
}

void DedicatedConnection::_room_error(const QString &code) {
    if (state != RECOVERING) return;
    if (code != QLatin1String("RESERVATION_EXPIRED") && code != QLatin1String("ROOM_EXPIRED") &&
        code != QLatin1String("MATCH_CHANGED") && code != QLatin1String("BANNED")) {
        return;
    }
    state = FAILED;
    retry_at = 0;
    admission_deadline = 0;
    lobby->_clear();
    emit failed(TEXT_ROOM_ENDED);
}

// Clearing the lobby empties its view, so retry() refuses afterwards. Running out of the retry
// window does not come through here and keeps the view.
void DedicatedConnection::_give_up(const QString &text, bool close_session) {
    state = FAILED;
    retry_at = 0;
    admission_deadline = 0;
    lobby->_clear();
    if (close_session) session->close();
    emit failed(text);
}

void DedicatedConnection::_failure(const QString &reason) {
    if (state == CLOSED) return;
    // While a room is being recovered this reason counts as an ordinary loss and is retried;
    // otherwise it ends the connection.
    if (reason == QLatin1String("ACCOUNT_IN_USE") && !(state == RECOVERING && _something_to_resume())) {
        return _give_up(TEXT_IN_USE, true);
    }
    if (reason == QLatin1String("ACCOUNT_SESSION_REVOKED")) {
        state = FAILED;
        retry_at = 0;
        admission_deadline = 0;
        lobby->_clear();
        session->close();
        emit session_revoked();
        emit failed(TEXT_REVOKED);
        return;
    }
    admission_deadline = 0;
    // With no room or saved match to return to, the reason goes straight to the user and no retry
    // is planned.
    if (!_something_to_resume()) {
        state = FAILED;
        emit failed(reason);
        return;
    }
    const qint64 now = MonotonicClock::msec();
    // The window is opened by the first loss; further failures keep its deadline, so repeated
    // attempts cannot extend it.
    if (state != RECOVERING) {
        state = RECOVERING;
        deadline = now + RETRY_WINDOW_MS;
        attempts = 0;
        lobby->resuming = true;
    }
    if (now >= deadline) {
        state = FAILED;
        retry_at = 0;
        emit failed(TEXT_GAVE_UP);
        return;
    }
    // Counts the attempts made so far. Warm: 0 gives 1000 ms, 1 gives 2000, 2 gives 4000, and 3 or
    // more give 8000. Cold: the first attempt is already made, so 1 gives 250 ms and 4 or more
    // give 1000.
    const qint64 n = attempts;
    const qint64 delay = !cold_target.isEmpty() ? std::min<qint64>(1000, 250 * n)
                                                : std::min<qint64>(8000, 1000LL << std::min<qint64>(n, 3));
    retry_at = now + delay;
    emit changed(TEXT_RETRYING);
}

bool DedicatedConnection::retry() {
    if (state == CLOSED || state == CONNECTING || state == RECOVERING || !lobby || lobby->view.isEmpty()) return false;
    state = RECOVERING;
    lobby->resuming = true;
    deadline = MonotonicClock::msec() + RETRY_WINDOW_MS;
    attempts = 0;
    return _attempt();
}

// Cuts a waiting delay short, for example the rest of an 8 s pause, but leaves the deadline where
// it was.
void DedicatedConnection::network_restored() {
    if (state != RECOVERING || MonotonicClock::msec() >= deadline) return;
    session->close();
    admission_deadline = 0;
    _attempt();
}

void DedicatedConnection::update() {
    if (state != RECOVERING) return;
    const qint64 now = MonotonicClock::msec();
    // The overall deadline is checked before the admission timeout, so no new attempt is planned
    // once the window is over.
    if (now >= deadline) {
        state = FAILED;
        retry_at = 0;
        session->close();
        emit failed(TEXT_GAVE_UP);
    } else if (admission_deadline != 0 && now >= admission_deadline) {
        session->close();
        _failure(TEXT_ADMISSION_TIMEOUT);
    } else if (retry_at != 0 && now >= retry_at && !session->busy) {
        _attempt();
    }
}

void DedicatedConnection::close() {
    cold_target.clear();
    // Set before the session closes, so that a failure reported while closing is ignored by
    // _failure().
    state = CLOSED;
    retry_at = 0;
    admission_deadline = 0;
    if (session) session->close();
    if (lobby) lobby->_clear();
}

}  // namespace kovrat
