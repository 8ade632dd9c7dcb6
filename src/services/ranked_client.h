#pragma once

#include "services/quick_match_client.h"

#include <QString>
#include <QVariantMap>

namespace kovrat {

// The game server's ranked 1v1 queue and the player's league standing (tiers with divisions, reached after
// five placement matches, and league marks). It maps the server's "ranked_state" messages onto the quick
// match's state keys and phases ("ready_check" is the offer, "assigned" is matched), so the matchmaking
// overlays and the pages read both queues alike. It polls once a second while queued, waits up to 15 s for the
// ranked room, and after a ranked match asks for the standing up to eight times, a second apart, to tell how
// the result moved the player. Every message goes to "@server", reliable. Main thread only.
class RankedClient : public QuickMatchClient {
    Q_OBJECT

public:
    static constexpr qint64 POLL_MS = 1000;
    static constexpr qint64 ROOM_WAIT_MS = 15000;
    static constexpr int RESULT_ATTEMPTS = 8;
    static constexpr qint64 PLACEMENTS = 5;

    explicit RankedClient(QObject *parent = nullptr);
    // With the catalogue the player's skin is normalised by, as the quick match does.
    explicit RankedClient(const CosmeticCatalog *catalog, QObject *parent = nullptr);

    void bind(DedicatedTransport *provider) override;
    bool available() const override;
    // Ranked play is 1v1 and the server knows the player's name: only the skin goes, normalised by the catalogue.
    bool join(int size, const QString &player_name, const QString &skin) override;
    bool cancel() override;
    bool accept() override;
    void fetch_standing();
    QString description() const override;
    QString rank_title() const;
    // A ranked match has been recorded: the result polls start.
    void finish_match();
    QString result_text() const;
    void update() override;

    const QVariantMap &standing() const { return own_standing; }
    const QVariantMap &before_match() const { return standing_before; }
    bool room_received() const { return ranked_room; }
    bool pending_result() const { return result_pending; }
    int result_attempts() const { return attempts; }

    static bool valid_standing(const QVariant &value);
    static bool valid_state(const QVariantMap &message);

protected:
    void _received(const QString &sender, const QVariantMap &data) override;
    void _lost(const QString &reason) override;
    QString _accept_type() const override;
    QString _cancel_type() const override;

private:
    void _clear_own();

    QVariantMap own_standing;
    QVariantMap standing_before;
    bool ranked_room = false;
    bool result_pending = false;
    int attempts = 0;
};

}  // namespace kovrat
