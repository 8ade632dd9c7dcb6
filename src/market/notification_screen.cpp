/*
 * Turns a list of notification maps into sections on the page, each with a title, a name and a row
 * for its answers. The item's "kind" and "active" values decide whether that row holds buttons, a
 * line saying the chance has passed, or nothing. Each button's handler keeps a copy of its item
 * and emits it through `selected` with an action word, so the receiver needs no index into the
 * list. Buttons are disabled before the signal goes out.
 */
#include "market/notification_screen.h"

#include "core/records/notification_inbox.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/ui_tree.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

namespace {

const QColor SLATE(0x6f, 0x7d, 0x8c);

QPushButton *button(QWidget *row, const QString &text, const QString &name, bool primary = false) {
    auto *item = new QPushButton(text);
    item->setObjectName(name);
    item->setMinimumHeight(46);
    BoutiqueStyle::apply(item, primary);
    UiTree::add(row, item);
    return item;
}

}  // namespace

NotificationScreen::NotificationScreen(QWidget *parent) : RoomScreen(parent) {}

void NotificationScreen::show_items(const QVariantList &items, bool can_join) {
    // An empty list gets a heading and a hint in place of sections.
    if (items.isEmpty()) {
        text(QStringLiteral("HENÜZ BİLDİRİM YOK"), page, 26, BoutiqueStyle::GOLD)->setObjectName(QStringLiteral("NotificationEmpty"));
        text(QStringLiteral("İstekler ve davetler burada görünür."), page, 18, MUTED);
        return;
    }
    for (const QVariant &entry : items) {
        const QVariantMap item = entry.toMap();
        const QString kind = item.value(QStringLiteral("kind")).toString();
        const bool read = item.value(QStringLiteral("read")).toBool();
        const bool active = item.value(QStringLiteral("active")).toBool();
        // Read items take the slate accent and unread ones gold. The returned column is the inside
        // of the section, so the object name goes on its parent.
        QWidget *column = section(page, NotificationInbox::title(item), read ? SLATE : BoutiqueStyle::GOLD);
        column->parentWidget()->setObjectName(QStringLiteral("NotificationItem"));
        QString name = item.value(QStringLiteral("name")).toString();
        if (name.isEmpty()) name = QStringLiteral("Oyuncu");
        text(name, column, 19)->setObjectName(QStringLiteral("NotificationName"));
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("NotificationActions"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        UiTree::add(column, row);
        // Kinds other than the three handled below keep an empty action row: they only inform.
        if (kind == u"request") {
            if (!active) {
                text(QStringLiteral("İstek artık beklemede değil."), row, 17, MUTED);
                continue;
            }
            QPushButton *accept = button(row, QStringLiteral("KABUL ET"), QStringLiteral("NotificationAccept"), true);
            QPushButton *refuse = button(row, QStringLiteral("REDDET"), QStringLiteral("NotificationRefuse"));
            // Each answer touches both buttons, and one could be destroyed before the other.
            // QPointer turns null in that case, which the checks in the lambda rely on.
            QPointer<QPushButton> a(accept), r(refuse);
            // Either answer disables both buttons first, so a request can't be accepted and then
            // refused from the same row.
            const auto answer = [this, item, a, r](const QString &action) {
                if (a) a->setEnabled(false);
                if (r) r->setEnabled(false);
                emit selected(item, action);
            };
            connect(accept, &QPushButton::clicked, this, [answer] { answer(QStringLiteral("accept")); });
            connect(refuse, &QPushButton::clicked, this, [answer] { answer(QStringLiteral("remove")); });
        } else if (kind == u"invite" || kind == u"party") {
            if (!active) {
                text(QStringLiteral("Davetin süresi doldu."), row, 17, MUTED);
                continue;
            }
            // Room and party invitations share their buttons and differ only in the action word,
            // for example "join" against "party_accept".
            const bool party = kind == u"party";
            // When joining isn't possible, the button stays visible but disabled and its caption
            // gives the reason. Refusing remains available.
            QPushButton *join = button(row, can_join ? QStringLiteral("KATIL") : QStringLiteral("MEVCUT ODADAN ÇIKINCA KATILABİLİRSİN"),
                                       QStringLiteral("NotificationJoin"), can_join);
            join->setEnabled(can_join);
            // One press joins once: a second would send a second join while the first is on its way.
            connect(join, &QPushButton::clicked, this, [this, item, join, party] {
                join->setEnabled(false);
                emit selected(item, party ? QStringLiteral("party_accept") : QStringLiteral("join"));
            });
            QPushButton *refuse = button(row, QStringLiteral("REDDET"), QStringLiteral("NotificationRefuse"));
            connect(refuse, &QPushButton::clicked, this, [this, item, refuse, party] {
                refuse->setEnabled(false);
                emit selected(item, party ? QStringLiteral("party_decline") : QStringLiteral("dismiss"));
            });
        }
    }
}

}  // namespace kovrat
