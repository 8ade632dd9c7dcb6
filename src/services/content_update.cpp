/*
 * Checks for, stores and publishes the signed content document. start() puts the best cached
 * document into ContentCatalog, then sends one GET. The reply goes through decode(), which gives a
 * payload only when size, shape, signature, field rules and client range all hold, and an empty
 * map otherwise. Cache files pass through the same decode(), so the disk gets no more trust than
 * the network. A newer revision is either held for the caller in preview or written and installed
 * by activate(). A check ends in _finish(), which steps the generation so that a late reply no
 * longer matches.
 */
#include "services/content_update.h"

#include "core/catalog/content_catalog.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/base/data_folder.h"
#include "core/sim/game_config.h"
#include "core/base/log.h"
#include "core/base/safe_file.h"
#include "core/base/signature_verifier.h"
#include "core/base/strict.h"
#include "platform/http_request.h"
#include "core/base/build_identity.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace kovrat {
namespace {

constexpr qint64 MAX_WHOLE = 2147483647;
// 256 bytes take 344 base64 characters with padding (86 groups of 4), which is SIGNATURE_CHARS;
// the two constants must change together.
constexpr int SIGNATURE_BYTES = 256;

// Applies to the outer envelope only. A raw UTF-8 letter such as ş (bytes 0xC5 0x9F) refuses the
// body, yet an announcement may contain it, because the payload travels as base64.
bool printable(const QByteArray &body) {
    for (const char c : body) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 126 || (byte < 32 && byte != 9 && byte != 10 && byte != 13)) return false;
    }
    return true;
}

// The text has no leading '#': "ff8800" passes, "#ff8800" has seven characters and fails.
bool colour(const QVariant &value) {
    if (value.typeId() != QMetaType::QString) return false;
    const QString text = value.toString();
    if (text.size() != 6) return false;
    for (const QChar c : text) {
        if (!c.isDigit() && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F')) return false;
    }
    return true;
}

// Ids may be left out, so an empty map is valid, but one unknown id or one list of the wrong
// length refuses the whole document.
bool palettes(const QVariant &value, const QStringList &allowed, qsizetype colours) {
    const auto map = Strict::map(value);
    if (!map || map->size() > allowed.size()) return false;
    for (auto it = map->cbegin(); it != map->cend(); ++it) {
        if (!allowed.contains(it.key())) return false;
        const auto list = Strict::list(it.value(), colours, colours);
        if (!list) return false;
        for (const QVariant &entry : *list) {
            if (!colour(entry)) return false;
        }
    }
    return true;
}

// Length is counted in code points, so an emoji stored as two UTF-16 units counts once. Line
// breaks and other control characters are refused, as are the bidirectional embedding, override
// and isolate marks, which could reorder the text on screen. An empty announcement is valid.
bool announcement(const QVariant &value) {
    if (value.typeId() != QMetaType::QString) return false;
    const QString text = value.toString();
    qsizetype characters = 0;
    for (const char32_t c : text.toUcs4()) {
        ++characters;
        if (c < 32 || c == 127 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return false;
    }
    return characters <= ContentUpdate::MAX_ANNOUNCEMENT;
}

// No payload counts as 0, below the lowest valid revision of 1.
qint64 revision_of(const QVariantMap &payload) {
    return payload.isEmpty() ? 0 : payload.value(QStringLiteral("revision")).toLongLong();
}

QByteArray read_file(const QString &path, qint64 limit, bool *ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly) && file.size() <= limit;
    // Asks for one byte more than the limit: if the file grew after the size check, the body comes
    // out too long and decode() refuses it instead of parsing a cut document.
    return *ok ? file.read(limit + 1) : QByteArray();
}

}  // namespace

ContentUpdate::ContentUpdate(QObject *parent) : QObject(parent), request(new HttpRequest(this)) {}

ContentUpdate::~ContentUpdate() {
    // Leaving: the request goes without ending the check and without a signal.
    ++current_generation;
}

QUrl ContentUpdate::endpoint() const {
    return QUrl(BuildIdentity::DEFAULT_SERVER_URL + QStringLiteral("/content/channel.json"));
}

QByteArray ContentUpdate::public_key() const {
    // The one built-in key, shared with the market catalogue.
    return SignatureVerifier::built_in_key();
}

QString ContentUpdate::directory() {
    return DataFolder::file(QStringLiteral("content"));
}

bool ContentUpdate::integer(const QVariant &value, qint64 lower, qint64 upper) {
    return Strict::whole(value, lower, upper).has_value();
}

bool ContentUpdate::base64_text(const QVariant &value) {
    return Strict::base64(value).has_value();
}

bool ContentUpdate::valid_payload(const QVariant &value) {
    const auto map = Strict::map(value);
    if (!map || !Strict::exact_keys(*map, {"schema", "revision", "min_client", "max_client", "announcement",
                                           "ball_palettes", "arena_palettes"})) {
        return false;
    }
    const QVariantMap &m = *map;
    if (!integer(m.value("schema"), 1, 1) || !integer(m.value("revision"), 1, MAX_WHOLE)) return false;
    const auto minimum = Strict::whole(m.value("min_client"), 1, MAX_WHOLE);
    // min_client is the lower bound here, so a range of 12 to 10 is refused, while 12 to 12 admits
    // exactly one build.
    if (!minimum || !integer(m.value("max_client"), *minimum, MAX_WHOLE)) return false;
    return announcement(m.value("announcement")) && palettes(m.value("ball_palettes"), CosmeticCatalog::BALLS, 2) &&
           palettes(m.value("arena_palettes"), CosmeticCatalog::ARENAS, 4);
}

QVariantMap ContentUpdate::decode(const QByteArray &body) const {
    if (body.isEmpty() || body.size() > MAX_BYTES || !printable(body)) return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    const QVariantMap envelope = document.object().toVariantMap();
    if (!Strict::exact_keys(envelope, {"payload", "signature"})) return {};
    const QVariant payload_text = envelope.value("payload");
    const QVariant signature_text = envelope.value("signature");
    if (!base64_text(payload_text) || !base64_text(signature_text)) return {};
    // The text lengths are limited before anything is decoded; 60000 payload characters give at
    // most 45000 bytes.
    if (payload_text.toString().size() > MAX_PAYLOAD_CHARS || signature_text.toString().size() != SIGNATURE_CHARS) {
        return {};
    }
    const QByteArray payload = QByteArray::fromBase64(payload_text.toString().toLatin1());
    const QByteArray signature = QByteArray::fromBase64(signature_text.toString().toLatin1());
    if (payload.isEmpty() || signature.size() != SIGNATURE_BYTES) return {};
    // The signature covers the decoded payload bytes exactly as sent, not a rewritten JSON text.
    // The inner JSON is parsed only after this check, so its content is never read from an
    // unverified document.
    if (!SignatureVerifier::verify(public_key(), payload, signature)) return {};
    const QJsonDocument inner = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !inner.isObject()) return {};
    const QVariantMap content = inner.object().toVariantMap();
    if (!valid_payload(content)) return {};
    const qint64 build = BuildIdentity::ANDROID_VERSION_CODE;
    // A correctly signed document meant for other builds also comes back empty. A cached document
    // can therefore stop being used once the app's version code leaves its range.
    if (build < content.value("min_client").toLongLong() || build > content.value("max_client").toLongLong()) return {};
    return content;
}

QVariantMap ContentUpdate::cached(const QString &path) const {
    bool ok = false;
    const QByteArray body = read_file(path, MAX_BYTES, &ok);
    return ok ? decode(body) : QVariantMap();
}

void ContentUpdate::load_cached() {
    // Clearing first lets the files compete from revision 0. With r7 in current.json and r6 in
    // previous.json the first is taken and the second fails the comparison; if current.json is
    // refused, r6 is taken.
    ContentCatalog::active.clear();
    const QDir folder(directory());
    for (const char *name : {"current.json", "previous.json"}) {
        const QVariantMap payload = cached(folder.filePath(QString::fromLatin1(name)));
        if (!payload.isEmpty() && revision_of(payload) > ContentCatalog::revision()) ContentCatalog::active = payload;
    }
    ContentCatalog::last_result = ContentCatalog::revision() > 0 ? QStringLiteral("Kayıtlı içerik kullanılıyor")
                                                                 : QStringLiteral("Uygulamadaki içerik kullanılıyor");
    Log::event(QStringLiteral("content"), {{QStringLiteral("cache_revision"), ContentCatalog::revision()}});
}

bool ContentUpdate::activate(const QByteArray &body) {
    const QVariantMap payload = decode(body);
    // An equal or older revision is refused even when its signature is good, so an old signed
    // document cannot replace a newer one.
    if (payload.isEmpty() || revision_of(payload) <= ContentCatalog::revision()) return false;
    const QDir folder(directory());
    if (!QDir().mkpath(folder.path())) return false;
    const QString incoming = folder.filePath(QStringLiteral("incoming.tmp"));
    const QString current = folder.filePath(QStringLiteral("current.json"));
    const QString previous = folder.filePath(QStringLiteral("previous.json"));
    if (!SafeFile::replace(incoming, body)) return false;
    // Reads the staged file back and verifies it again before the existing files are touched; a
    // bad write leaves the cache as it was.
    if (cached(incoming) != payload) return false;
    // Only a current.json that still verifies becomes previous.json. A damaged or no longer
    // applicable one is removed instead, so it cannot overwrite a good fallback.
    if (!cached(current).isEmpty()) {
        if (!SafeFile::move(current, previous)) return false;
    } else if (QFile::exists(current) && !SafeFile::remove(current)) {
        return false;
    }
    // If the app stops between the two moves, current.json is absent and load_cached() finds the
    // last document in previous.json.
    if (!SafeFile::move(incoming, current)) return false;
    // Memory changes after the files are in place, so every false return leaves the active
    // document alone.
    ContentCatalog::active = payload;
    ContentCatalog::last_result = QStringLiteral("İçerik güncellendi · r%1").arg(revision_of(payload));
    return true;
}

void ContentUpdate::start(bool preview_only) {
    // `ended` is not reset here, so a further check needs a new object.
    if (checking || ended) return;
    preview = preview_only;
    held_body.clear();
    load_cached();
    checking = true;
    const quint64 bound = ++current_generation;
    disconnect(request, &HttpRequest::finished, this, nullptr);
    // The handler remembers the generation of this check; _finish() and the destructor both step
    // the counter, which makes a later reply a mismatch.
    connect(request, &HttpRequest::finished, this, [this, bound](const HttpReply &reply) { _answered(bound, reply); });
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_BYTES;
    options.headers = HttpRequest::Headers::PUBLIC_DOCUMENT;
    if (!request->get(endpoint(), options)) {
        _finish(QStringLiteral("Güncelleme kontrol edilemedi · Kayıtlı içerikle devam"));
    }
}

void ContentUpdate::_answered(quint64 bound_generation, const HttpReply &reply) {
    if (!checking || bound_generation != current_generation) return;
    if (!reply.ok(200) || !reply.json_media_type()) {
        Log::event(QStringLiteral("content"),
                   {{QStringLiteral("http_result"), reply.network_error}, {QStringLiteral("code"), reply.status}});
        _finish(QStringLiteral("Güncelleme alınamadı · Kayıtlı içerikle devam"));
        return;
    }
    const QVariantMap payload = decode(reply.body);
    if (payload.isEmpty()) {
        _finish(QStringLiteral("İçerik doğrulanamadı · Kayıtlı içerikle devam"));
    } else if (revision_of(payload) <= ContentCatalog::revision()) {
        _finish(QStringLiteral("İçerik güncel · r%1").arg(ContentCatalog::revision()));
    } else if (preview) {
        // Holds the raw envelope rather than the decoded payload, because activate() verifies the
        // body from the start and writes those same bytes to disk.
        held_body = reply.body;
        _finish(QStringLiteral("Yeni içerik hazır"));
    } else if (activate(reply.body)) {
        _finish(ContentCatalog::last_result);
    } else {
        _finish(QStringLiteral("İçerik kaydedilemedi · Kayıtlı içerikle devam"));
    }
}

void ContentUpdate::skip() {
    if (checking) _finish(QStringLiteral("Kontrol atlandı · Kayıtlı içerikle devam"));
}

void ContentUpdate::_finish(const QString &message) {
    // The first ending wins: a skip() after the reply, or a reply after skip(), does nothing.
    if (!checking) return;
    checking = false;
    ended = true;
    // The flags and the generation change before cancel(), so a reply raised from inside cancel()
    // would be ignored by _answered(). The signal goes out last, when busy() and complete()
    // already show the end.
    ++current_generation;
    request->cancel();
    ContentCatalog::last_result = message;
    Log::event(QStringLiteral("content"),
               {{QStringLiteral("revision"), ContentCatalog::revision()}, {QStringLiteral("status"), message}});
    emit finished();
}

}  // namespace kovrat
