#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QVariantMap>

#include <optional>

namespace kovrat {

// The outcome of one HttpRequest. `failure` is NONE only when the transfer completed without a network error
// and without a redirect; the status and body are then those of the server. A reply that went past its size
// limit, its time-out or asked for a redirect keeps no body.
struct HttpReply {
    enum class Fault { NONE, NETWORK, TIMEOUT, TOO_LARGE, REDIRECT };

    Fault failure = Fault::NETWORK;
    int network_error = 0;  // QNetworkReply::NetworkError of the transfer (0: none)
    int status = 0;         // HTTP status, 0 when none arrived
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool transferred() const { return failure == Fault::NONE; }
    // Transferred with exactly this status.
    bool ok(int expected_status = 200) const { return transferred() && status == expected_status; }

    // The value of the last header of that name (compared case-insensitively), empty when absent.
    QByteArray header(const QByteArray &name) const;
    // The media type of the last Content-Type header, cut at ";", trimmed and lower-cased, is exactly
    // application/json.
    bool json_media_type() const;
    // Some Content-Type header contains "application/json" (the looser rule of the release metadata).
    bool mentions_json_type() const;
    // The body read as UTF-8 JSON text whose value is an object; nothing otherwise. Callers then check its
    // exact keys and values.
    std::optional<QVariantMap> json_object() const;

    // Overwrites the body with zeros and empties it.
    void wipe();
};

}  // namespace kovrat

Q_DECLARE_METATYPE(kovrat::HttpReply)
