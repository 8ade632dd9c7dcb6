#pragma once

#include "protocol/lobby_details.h"

#include <QByteArray>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kovrat {

// The frames between the loopback relay and its clients: a four-byte little-endian length, then one dictionary
// in the peer value encoding. A frame longer than MAX_BYTES, or one whose body is not exactly one dictionary,
// breaks the stream: the reader says so and the connection is closed.
class RelayFrame {
public:
    // A mesh packet (at most 1170 bytes) and its envelope fit many times over; a search answer of 64 lobbies too.
    static constexpr qsizetype MAX_BYTES = 256 * 1024;

    static QByteArray encode(const QVariantMap &message);
    // Takes the next whole frame off the front of `buffer`: the message, an empty map when no whole frame is
    // there yet, or nothing when the stream is broken.
    static std::optional<QVariantMap> take(QByteArray &buffer);

    // LobbyDetails and their lists in frame form, and back (nothing when a field is missing or of another type).
    static QVariantMap from_details(const LobbyDetails &details);
    static std::optional<LobbyDetails> to_details(const QVariant &value);
    static QVariantList from_details_list(const QList<LobbyDetails> &list);
    static std::optional<QList<LobbyDetails>> to_details_list(const QVariant &value);
};

}  // namespace kovrat
