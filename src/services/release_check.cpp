/*
 * Fetches the published release description, accepts it only if every field passes valid(), and
 * compares it with the installed build. check_now() starts the one request, _answered() stores an
 * accepted packet or passes to _failed(), and state() derives the result from the stored packet
 * and its age. A generation number ties each reply to its check, so cancelling makes late replies
 * harmless. Listeners learn of changes through the changed signal and then read state() or
 * status_text().
 */
#include "services/release_check.h"

#include "core/sim/game_config.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/base/strict.h"
#include "platform/http_request.h"
#include "core/base/build_identity.h"

#include <QRegularExpression>

namespace kovrat {
namespace {

// Largest signed 32-bit value; it bounds the version codes and the game protocol alike.
constexpr qint64 MAX_CODE = 2147483647;
// 1 GiB.
constexpr qint64 MAX_PACKAGE_BYTES = 1073741824;

}  // namespace

ReleaseCheck::ReleaseCheck(QObject *parent) : QObject(parent), request(new HttpRequest(this)) {}

ReleaseCheck::~ReleaseCheck() = default;

QUrl ReleaseCheck::endpoint() const {
    return QUrl(BuildIdentity::UPDATE_METADATA_URL);
}

// The type is checked first because a QVariant number would otherwise convert to text and could
// match. The pattern is anchored, so it must cover the whole string and not just a part.
bool ReleaseCheck::matches(const QVariant &value, const QString &pattern) {
    if (value.typeId() != QMetaType::QString) return false;
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return expression.isValid() && expression.match(value.toString()).hasMatch();
}

bool ReleaseCheck::valid(const QVariant &packet) {
    const auto map = Strict::map(packet);
    if (!map || !Strict::exact_keys(*map, {"schema", "version", "build", "version_code", "minimum_version_code",
                                           "game_protocol", "filename", "bytes", "sha256", "available", "url"})) {
        return false;
    }
    const QVariantMap &m = *map;
    if (!Strict::whole(m.value("schema"), 1, 1)) return false;
    if (!matches(m.value("version"), QStringLiteral("[0-9]{1,4}\\.[0-9]{1,4}\\.[0-9]{1,4}"))) return false;
    const QString version = m.value("version").toString();
    const QVariant build = m.value("build");
    if (!matches(build, QStringLiteral("[0-9a-z.\\-]{5,64}"))) return false;
    // The build is the version itself or the version, a hyphen and a suffix: for "1.4.2",
    // "1.4.2-beta" passes, while "1.4.20" fails because no hyphen follows.
    if (build.toString() != version && !build.toString().startsWith(version + u'-')) return false;
    const auto code = Strict::whole(m.value("version_code"), 1, MAX_CODE);
    const auto minimum = Strict::whole(m.value("minimum_version_code"), 1, MAX_CODE);
    // A minimum above the offered code would demand an update that this package could not satisfy.
    if (!code || !minimum || *minimum > *code) return false;
    if (!Strict::whole(m.value("game_protocol"), 1, MAX_CODE)) return false;
    if (m.value("filename").typeId() != QMetaType::QString ||
        m.value("filename").toString() != QStringLiteral("Kovrat-android-%1-debug.apk").arg(version)) {
        return false;
    }
    if (!Strict::whole(m.value("bytes"), 1, MAX_PACKAGE_BYTES)) return false;
    if (!Strict::hex(m.value("sha256"), 64)) return false;
    if (!Strict::boolean(m.value("available"))) return false;
    return m.value("url").typeId() == QMetaType::QString && m.value("url").toString() == QLatin1String("/download/kovrat.apk");
}

// With version 40 installed and 42 offered, a minimum of 38 and an equal protocol give AVAILABLE;
// a minimum of 41 or a different protocol gives REQUIRED. An offered code of 40 or lower is
// CURRENT before the protocol is even looked at.
ReleaseCheck::State ReleaseCheck::classify(const QVariantMap &packet, qint64 installed, qint64 protocol) {
    if (!valid(packet) || !packet.value("available").toBool()) return State::UNAVAILABLE;
    // These optionals hold values because valid() has already applied the same ranges.
    const qint64 code = *Strict::whole(packet.value("version_code"), 1, MAX_CODE);
    if (code <= installed) return State::CURRENT;
    const qint64 minimum = *Strict::whole(packet.value("minimum_version_code"), 1, MAX_CODE);
    const qint64 game_protocol = *Strict::whole(packet.value("game_protocol"), 1, MAX_CODE);
    if (minimum > installed || game_protocol != protocol) return State::REQUIRED;
    return State::AVAILABLE;
}

ReleaseCheck::State ReleaseCheck::state() const {
    if (in_flight) return State::CHECKING;
    const qint64 age = MonotonicClock::msec() - accepted_at;
    // An accepted packet counts for FRESH_MS. Once it is older, the state falls back to UNKNOWN,
    // since the last check did not fail.
    if (!accepted.isEmpty() && accepted_at >= 0 && age >= 0 && age < FRESH_MS) {
        return classify(accepted, BuildIdentity::ANDROID_VERSION_CODE, BuildIdentity::PROTOCOL);
    }
    return last_failed ? State::UNAVAILABLE : State::UNKNOWN;
}

QString ReleaseCheck::status_text() const {
    const QString version = accepted.value("version").toString();
    switch (state()) {
    case State::CHECKING: return QStringLiteral("Güncellemeler kontrol ediliyor…");
    case State::CURRENT: return QStringLiteral("Sürümün güncel. Yeni bir güncelleme yok.");
    case State::AVAILABLE: return QStringLiteral("Yeni sürüm hazır: ") + version;
    case State::REQUIRED: return QStringLiteral("Online oynamak için %1 sürümüne güncelle.").arg(version);
    case State::UNAVAILABLE: return QStringLiteral("Sürüm kontrolü yapılamadı. Bağlantını kontrol edip tekrar dene.");
    case State::UNKNOWN: break;
    }
    return QStringLiteral("Henüz sürüm kontrolü yapılmadı.");
}

bool ReleaseCheck::check_now(bool force) {
    if (in_flight) return false;
    const qint64 now = MonotonicClock::msec();
    // The time of the attempt counts, not of a success, so a failed check also holds back the next
    // unforced one. Forcing skips this wait but not a check already in flight.
    if (!force && attempted_at >= 0 && now - attempted_at < FRESH_MS) return false;
    cancel(false);
    attempted_at = now;
    in_flight = true;
    last_failed = false;
    // Taken after cancel() has raised the generation; taken before it, this check's own reply
    // would be discarded as outdated.
    const quint64 bound = current_generation;
    // Each check connects a new lambda, so the previous one must go first, or one reply would call
    // _answered() several times.
    disconnect(request, &HttpRequest::finished, this, nullptr);
    connect(request, &HttpRequest::finished, this, [this, bound](const HttpReply &reply) { _answered(bound, reply); });
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_BYTES;
    options.headers = HttpRequest::Headers::PUBLIC_DOCUMENT;
    const bool sent = request->get(endpoint(), options);
    emit changed();
    if (!sent) {
        // Clears the in-flight mark silently; _failed() then emits the one signal for the failure.
        cancel(false);
        _failed();
        return false;
    }
    return true;
}

void ReleaseCheck::_answered(quint64 bound_generation, const HttpReply &reply) {
    // Drops a reply that belongs to a cancelled or replaced check.
    if (bound_generation != current_generation || !in_flight) return;
    in_flight = false;
    const auto object = reply.ok(200) && reply.body.size() <= MAX_BYTES && reply.mentions_json_type()
                            ? reply.json_object()
                            : std::nullopt;
    // A well-formed packet marked as not available counts as a failure too, and _failed() then
    // discards the previously accepted one.
    if (!object || !valid(*object) || !object->value("available").toBool()) {
        _failed();
        return;
    }
    accepted = *object;
    accepted_at = MonotonicClock::msec();
    last_failed = false;
    // The in-flight mark is already cleared, so state() logs the comparison's outcome and not
    // CHECKING.
    Log::event(QStringLiteral("release_check"),
               {{QStringLiteral("code"), *Strict::whole(accepted.value("version_code"), 1, MAX_CODE)},
                {QStringLiteral("state"), static_cast<int>(state())}});
    emit changed();
}

void ReleaseCheck::_failed() {
    accepted.clear();
    accepted_at = -1;
    last_failed = true;
    emit changed();
}

void ReleaseCheck::cancel(bool notify) {
    // Raised before the request is cancelled, so a finished signal caused by the cancelling itself
    // would already be outdated. The accepted packet and the attempt time stay as they are.
    ++current_generation;
    in_flight = false;
    request->cancel();
    if (notify) emit changed();
}

}  // namespace kovrat
