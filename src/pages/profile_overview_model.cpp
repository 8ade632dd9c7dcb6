/*
 * Merges the account, the own card and the local match journal into one flat map. goal() reads the
 * card alone; build() calls it first and copies its four fields into the record. Where a value has
 * two sources, the account's username wins over the nickname and the card's avatar over the disk
 * skin, with the local value used when the other is empty.
 */
#include "pages/profile_overview_model.h"

#include "core/records/match_journal.h"
#include "kit/ui/profile_portrait.h"

namespace kovrat {

ProfileOverviewModel::Goal ProfileOverviewModel::goal(const QVariantMap &card) {
    Goal out;
    out.title = QStringLiteral("Sahaya hazır");
    out.next_title = QStringLiteral("Profilini aç · unvan yolculuğuna başla");
    out.next_required = 1;
    // Without a card wins keeps its -1, which tells "no card" apart from a card with 0 wins.
    if (card.isEmpty()) return out;
    out.wins = card.value(QStringLiteral("wins")).toLongLong();
    const QString current = card.value(QStringLiteral("title")).toString();
    bool found_next = false;
    for (const QVariant &value : card.value(QStringLiteral("titles")).toList()) {
        const QVariantMap entry = value.toMap();
        if (entry.value(QStringLiteral("id")).toString() == current) out.title = entry.value(QStringLiteral("label")).toString();
        const qint64 required = entry.value(QStringLiteral("required")).toLongLong();
        // The first entry above the win count is taken, so the list has to be in ascending order
        // of required for this to be the nearest goal. With 7 wins and steps of 5, 10 and 25 it
        // picks 10 and the text ends in "7 / 10 galibiyet".
        if (!found_next && required > out.wins) {
            found_next = true;
            // The text shows a negative win count as 0, while out.wins keeps the value from the
            // card.
            out.next_title = QStringLiteral("%1 · %2 / %3 galibiyet")
                                 .arg(entry.value(QStringLiteral("label")).toString())
                                 .arg(std::max<qint64>(0, out.wins))
                                 .arg(required);
            out.next_required = required;
        }
    }
    // From 50 wins on this replaces whatever goal the loop found; the current title stays.
    if (out.wins >= LEGEND_WINS) {
        out.next_title = QStringLiteral("Kulüp efsanesi · tüm unvanlar açık");
        out.next_required = LEGEND_WINS;
    }
    return out;
}

QVariantMap ProfileOverviewModel::build(const QVariantMap &account, const QVariantMap &card, const MatchJournal &journal,
                                        const QString &nickname, const QString &disk_skin) {
    const Goal next = goal(card);
    const QString username = account.value(QStringLiteral("username")).toString();
    const QString avatar = card.value(QStringLiteral("avatar")).toString();
    qint64 goals = 0;
    qint64 assists = 0;
    // Goals and assists are summed over the three sources; a figure that is missing reads as 0.
    for (const QString &source : {QStringLiteral("training"), QStringLiteral("peer"), QStringLiteral("server")}) {
        const QVariantMap figures = journal.statistics(source);
        goals += figures.value(QStringLiteral("goals")).toLongLong();
        assists += figures.value(QStringLiteral("assists")).toLongLong();
    }
    // mid() returns fewer entries when the journal holds fewer than three.
    QVariantList recent = journal.entries.mid(0, 3);
    // Keys in the order the record is documented in.
    QVariantMap model;
    model.insert(QStringLiteral("registered"), !account.isEmpty());
    model.insert(QStringLiteral("nickname"), username.isEmpty() ? nickname : username);
    model.insert(QStringLiteral("avatar"), avatar.isEmpty() ? disk_skin : avatar);
    model.insert(QStringLiteral("title"), next.title);
    model.insert(QStringLiteral("frame"), ProfilePortrait::equipped_frame(card));
    model.insert(QStringLiteral("bio"), card.value(QStringLiteral("bio")).toString());
    model.insert(QStringLiteral("matches"), qint64(journal.entries.size()));
    model.insert(QStringLiteral("goals"), goals);
    model.insert(QStringLiteral("assists"), assists);
    model.insert(QStringLiteral("wins"), next.wins);
    model.insert(QStringLiteral("next_title"), next.next_title);
    model.insert(QStringLiteral("next_required"), next.next_required);
    model.insert(QStringLiteral("recent"), recent);
    model.insert(QStringLiteral("experience"), account.value(QStringLiteral("experience")).toMap());
    return model;
}

}  // namespace kovrat
