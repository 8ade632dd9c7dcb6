#pragma once

#include <QString>

#include <optional>

namespace kovrat::server {

class AccountStore;

// The effect of a player's active bonus cards on a finished server match. A card of the "disk" family adds
// its percent to the coins of every match the player finishes with a goal or an assist, one of the "victory"
// family to the coins of such a win, and one of the "ranked" family adds its marks to a ranked win or loss after the placements. Each
// match a card covers spends one of its matches; a card with none left is gone. Experience is not boosted:
// what one match may earn is bounded for every client.
//
// Called inside the transaction that records the match, so the spent match and the reward stand or fall
// together.
class BonusCards {
public:
    struct Applied {
        QString kind;        // the card's kind, "" when none of the family was active
        qint64 percent = 0;  // for the disk and victory families
        qint64 marks = 0;    // for the ranked family
    };

    static QString family(const QString &kind);
    // Spends one match of the account's active card of `family`; nullopt when the database failed.
    static std::optional<Applied> spend(AccountStore &store, const QString &account, const QString &family);
    // The coins a match pays with the active cards applied: `base` plus each card's percent of it.
    static qint64 boosted(qint64 base, qint64 percent) { return base + base * percent / 100; }
};

}  // namespace kovrat::server
