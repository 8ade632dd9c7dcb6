/*
 * Rebuilds a search result list inside a caller's layout from the found players and the social
 * view. It holds no state: a befriend press changes its own button at once, and the caption after
 * that comes from the next render with a newer social view.
 */
#include "pages/player_search_list.h"

#include "pages/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

// A missing key gives an empty list and therefore false.
bool PlayerSearchList::listed(const QVariantMap &social, const QString &key, const QString &account) {
    for (const QVariant &entry : social.value(key).toList()) {
        if (entry.toMap().value(QStringLiteral("account")).toString() == account) return true;
    }
    return false;
}

void PlayerSearchList::render(const PageKit &kit, QVBoxLayout *results, const QVariantList &players,
                              const QVariantMap &social, const Actions &actions) {
    PageParts::clear(results);
    if (players.isEmpty()) {
        PageKit::label(results, QStringLiteral("Bu nick ile kayıtlı oyuncu bulunamadı."), 17, PageParts::MUTED);
        return;
    }
    const QString own = social.value(QStringLiteral("code")).toString();
    for (const QVariant &entry : players) {
        const QVariantMap row = entry.toMap();
        const QString account = row.value(QStringLiteral("account")).toString();
        // The social view's code is compared with the account id, which drops the player's own row
        // from the results.
        if (account == own) continue;
        const QString found = row.value(QStringLiteral("username")).toString().trimmed();
        const QString name = found.isEmpty() ? QStringLiteral("Oyuncu") : found;
        QHBoxLayout *line = PageKit::row(results);
        PageKit::label(line, name, 18, PageParts::GOLD)->setObjectName(QStringLiteral("PlayerSearchName"));
        // The handler is connected afterwards because it needs the button itself, to disable it.
        QPushButton *add = kit.button(line, QStringLiteral("ARKADAŞ EKLE"), {});
        add->setObjectName(QStringLiteral("PlayerSearchAdd"));
        // Copied so the click can use it after render() has returned and actions may be gone.
        const auto befriend = actions.befriend;
        QObject::connect(add, &QPushButton::clicked, add, [add, account, befriend] {
            add->setEnabled(false);
            add->setText(QStringLiteral("GÖNDERİLİYOR…"));
            if (befriend) befriend(account);
        });
        // Friendship is tested first, so an account in both lists reads ARKADAŞIN.
        if (listed(social, QStringLiteral("friends"), account)) {
            add->setEnabled(false);
            add->setText(QStringLiteral("ARKADAŞIN"));
        } else if (listed(social, QStringLiteral("sent"), account)) {
            add->setEnabled(false);
            add->setText(QStringLiteral("İSTEK GÖNDERİLDİ"));
        }
        const auto open_card = actions.open_card;
        kit.button(line, QStringLiteral("PROFİL"), [account, name, open_card] {
               if (open_card) open_card(account, name);
           })->setObjectName(QStringLiteral("PlayerSearchCard"));
    }
}

}  // namespace kovrat
