/*
 * Turns relay messages into length-prefixed frames and back, and lobby details into plain
 * dictionaries and back. A sender passes the output of the from_ functions inside a message to
 * encode; a reader appends received bytes to one buffer and calls take until it gets an empty map,
 * then hands the values to the to_ functions. Nothing is kept between calls, so the caller's
 * buffer is the only stream state.
 */
#include "protocol/relay_frame.h"

#include "core/base/strict.h"
#include "protocol/peer_value_codec.h"

namespace kovrat {

namespace {

// Needs at least four bytes in the buffer, which take checks first. The bytes 2c 01 00 00 give 44
// + (1 << 8) = 300.
quint32 read_length(const QByteArray &buffer) {
    const auto *data = reinterpret_cast<const unsigned char *>(buffer.constData());
    return quint32(data[0]) | (quint32(data[1]) << 8) | (quint32(data[2]) << 16) | (quint32(data[3]) << 24);
}

}  // namespace

QByteArray RelayFrame::encode(const QVariantMap &message) {
    const std::optional<QByteArray> body = PeerValueCodec::encode(message);
    // An empty result means refusal; a real frame has at least its four length bytes.
    if (!body || body->size() > MAX_BYTES) return {};
    QByteArray frame;
    frame.reserve(4 + body->size());
    const quint32 length = quint32(body->size());
    for (int shift = 0; shift < 32; shift += 8) frame.append(char((length >> shift) & 0xff));
    frame.append(*body);
    return frame;
}

std::optional<QVariantMap> RelayFrame::take(QByteArray &buffer) {
    if (buffer.size() < 4) return QVariantMap{};
    const quint32 length = read_length(buffer);
    // Checked before waiting for the body, so a bad length ends the stream at once instead of
    // letting the buffer grow. It also keeps 4 + length far from overflowing.
    if (length == 0 || length > quint32(MAX_BYTES)) return std::nullopt;
    if (buffer.size() < qsizetype(4 + length)) return QVariantMap{};
    const std::optional<QVariant> value = PeerValueCodec::decode(buffer.mid(4, length));
    // The frame leaves the buffer whether or not its body decoded; an incomplete one stays
    // untouched for the next call.
    buffer.remove(0, 4 + length);
    // An empty dictionary is refused as well, because an empty map already tells the caller to
    // wait for more bytes.
    if (!value || value->typeId() != QMetaType::QVariantMap || value->toMap().isEmpty()) return std::nullopt;
    return value->toMap();
}

QVariantMap RelayFrame::from_details(const LobbyDetails &details) {
    // The peer encoding knows lists of values, not string lists.
    QVariantList members;
    for (const QString &member : details.members) members.append(member);
    return {{QStringLiteral("id"), details.id},
            {QStringLiteral("bucket"), details.bucket},
            {QStringLiteral("owner"), details.owner},
            {QStringLiteral("members"), members},
            {QStringLiteral("max_members"), qint64(details.max_members)},
            {QStringLiteral("free_places"), qint64(details.free_places)},
            {QStringLiteral("attributes"), details.attributes},
            {QStringLiteral("invite_only"), details.invite_only},
            {QStringLiteral("voice"), details.voice}};
}

std::optional<LobbyDetails> RelayFrame::to_details(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = value.toMap();
    // The key set must match from_details exactly, so a new field has to be added in both
    // functions.
    if (!Strict::exact_keys(map, {"id", "bucket", "owner", "members", "max_members", "free_places", "attributes",
                                  "invite_only", "voice"})) {
        return std::nullopt;
    }
    const std::optional<QString> id = Strict::text(map.value("id"), 64);
    const std::optional<QString> bucket = Strict::text(map.value("bucket"), 64);
    const std::optional<QString> owner = Strict::text(map.value("owner"), 64);
    const std::optional<QVariantList> members = Strict::list(map.value("members"), 0, 64);
    const std::optional<qint64> most = Strict::whole(map.value("max_members"), 0, 64);
    const std::optional<qint64> free = Strict::whole(map.value("free_places"), 0, 64);
    const std::optional<bool> invite_only = Strict::boolean(map.value("invite_only"));
    const std::optional<bool> voice = Strict::boolean(map.value("voice"));
    // All results are tested together before any is dereferenced below. For attributes only the
    // dictionary type is asked; its entries pass on as they came.
    if (!id || !bucket || !owner || !members || !most || !free || !invite_only || !voice ||
        map.value("attributes").typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    LobbyDetails details;
    for (const QVariant &member : *members) {
        const std::optional<QString> text = Strict::text(member, 64, 1);
        if (!text) return std::nullopt;
        details.members.append(*text);
    }
    details.id = *id;
    details.bucket = *bucket;
    details.owner = *owner;
    details.max_members = int(*most);
    details.free_places = int(*free);
    details.attributes = map.value("attributes").toMap();
    details.invite_only = *invite_only;
    details.voice = *voice;
    return details;
}

QVariantList RelayFrame::from_details_list(const QList<LobbyDetails> &list) {
    QVariantList out;
    for (const LobbyDetails &details : list) out.append(from_details(details));
    return out;
}

std::optional<QList<LobbyDetails>> RelayFrame::to_details_list(const QVariant &value) {
    const std::optional<QVariantList> rows = Strict::list(value, 0, 1024);
    if (!rows) return std::nullopt;
    QList<LobbyDetails> out;
    for (const QVariant &row : *rows) {
        const std::optional<LobbyDetails> details = to_details(row);
        // One bad row refuses the whole list, so callers never get a shortened one.
        if (!details) return std::nullopt;
        out.append(*details);
    }
    return out;
}

}  // namespace kovrat
