#pragma once

#include "online/server/dedicated_transport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace kovrat {

class CosmeticCatalog;

// A party of up to three friends on the game server, from this device: sends the "party_" requests (create,
// mode, ready, search, leave, invite, accept, decline, get) to "@server", reliable, and keeps the last valid
// party state the server pushes. Invitations for this player arrive as a notice (`invited`); the invitation
// itself is listed in the social view. The queue a party search starts is followed by the quick match client.
// Main thread only.
class PartyClient : public QObject {
    Q_OBJECT

public:
    static constexpr int MAX_MEMBERS = 3;
    static inline const QString GENERIC_ERROR =
        QStringLiteral("Grup işlemi uygulanamadı; üyeleri ve hazır durumunu kontrol et.");

    explicit PartyClient(const CosmeticCatalog &catalog, QObject *parent = nullptr);
    ~PartyClient() override;

    void bind(DedicatedTransport *provider);
    DedicatedTransport *transport() const { return bound; }
    bool available() const;
    bool grouped() const;
    // Sends {"type": "party_" + kind} with `values`; false when not available or the transport refused it.
    bool action(const QString &kind, const QVariantMap &values = {});
    const QVariantMap &state() const { return current; }

    // The party state check: exact keys, the no-party form, 32-digit ids, members within the mode, each member's
    // four keys (unique actor, name, known skin, ready flag), a leader among them.
    static bool valid(const QVariantMap &data, const CosmeticCatalog &catalog);
    static QString error_text(const QString &code);

signals:
    void changed();
    void failed(const QString &text);
    void invited();

private:
    void _received(const QString &sender, const QVariantMap &data);
    void _lost(const QString &reason);

    const CosmeticCatalog &catalog;
    QPointer<DedicatedTransport> bound;
    QVariantMap current;
    QMetaObject::Connection packet_link;
    QMetaObject::Connection lost_link;
};

}  // namespace kovrat
