/*
 * Builds the lobby body once in the constructor and afterwards changes it piece by piece:
 * set_slots refills the bench, render_friends and render_search refill their lists. Pop-ups are
 * made hidden by dialog(), filled through body() and shown by open(). add_actions has to run
 * before the search and the invite slots are of use, because it creates the results column and the
 * group dialog; until then render_search drops its answer and a slot press does nothing.
 */
#include "pages/queue_lobby.h"

#include "kit/ui/boutique_style.h"
#include "kit/ui/safe_margin.h"
#include "match/cards/match_player_card.h"
#include "pages/page_parts.h"
#include "pages/player_search_list.h"
#include "services/server_profile.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// A missing or blank name is shown as "Oyuncu", so no button is left without a caption.
QString name_of(const QVariantMap &row, const char *key = "name") {
    const QString name = row.value(QString::fromLatin1(key)).toString().trimmed();
    return name.isEmpty() ? QStringLiteral("Oyuncu") : name;
}

}  // namespace

// The kit is kept by reference and used again by dialog, add_actions and render_search, so it has
// to outlive the lobby.
QueueLobby::QueueLobby(const PageKit &kit, const PageKit::Frame &frame, const RemoteMarket &market,
                       const QString &title, const Own &own)
    : QObject(frame.root), kit(kit), frame(frame) {
    QHBoxLayout *body_row = PageKit::row(frame.page);
    body_row->setSpacing(18);
    auto *centre_holder = new QVBoxLayout;
    auto *side_holder = new QVBoxLayout;
    // The centre takes 2.25 times the width of the friends column.
    body_row->addLayout(centre_holder, 9);
    body_row->addLayout(side_holder, 4);
    centre_column = PageParts::section(centre_holder, title, GOLD);
    friends = PageParts::section(side_holder, QStringLiteral("ARKADAŞLAR"));
    friends->parentWidget()->setObjectName(QStringLiteral("QueueFriendsSection"));

    bench_widget = new QWidget;
    bench_widget->setObjectName(QStringLiteral("QueueBench"));
    bench = new QHBoxLayout(bench_widget);
    bench->setSpacing(14);
    bench->setAlignment(Qt::AlignHCenter);
    centre_column->addWidget(bench_widget);
    auto *card = new MatchPlayerCard(market);
    card->setObjectName(QStringLiteral("QueuePlayerBanner"));
    card->configure(own.name, own.avatar, 1, true, own.frame);
    // Both labels are looked up by object name inside the card, and one that is not found is
    // skipped.
    card->set_compact();
    // The bench shows who searches: the team line says nothing here and the status is the player.
    if (auto *team = card->findChild<QLabel *>(QStringLiteral("RosterTeam"))) team->hide();
    if (auto *status = card->findChild<QLabel *>(QStringLiteral("RosterStatus"))) status->setText(QStringLiteral("SEN"));
    bench->addWidget(card);
    banner = card;

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("QueueFriends"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    friends->addWidget(list);
    friends->addStretch(1);
    // From here on friends means the inner list's column, not the section's. render_friends clears
    // that column on each call, and the section's stretch has to stay out of it.
    friends = column;
    // An empty social view puts the "no friends online" line up until the first real one arrives.
    render_friends({});
}

// The count includes the player's own card: 3 gives two invite slots, while 1 and anything lower
// give none.
void QueueLobby::set_slots(int amount) {
    slot_count = std::max(1, amount);
    // Only direct children are the bench's items; a deep search would also return the widgets
    // inside the player's card and remove them.
    for (QWidget *child : bench_widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child == banner) continue;
        bench->removeWidget(child);
        // deleteLater waits for the event loop, so the old slot is hidden now to keep it from
        // showing beside the new ones.
        child->hide();
        child->deleteLater();
    }
    for (int i = 1; i < slot_count; ++i) {
        auto *slot = new QPushButton(QStringLiteral("＋\nDAVET ET"));
        slot->setObjectName(QStringLiteral("QueueInviteSlot"));
        slot->setMinimumSize(120, 150);
        BoutiqueStyle::apply(slot, false, true);
        connect(slot, &QPushButton::clicked, this, [this] {
            // The dialog is looked up at the press, not when the slot is made, so slots created
            // before add_actions work once it has run.
            if (group_dialog) open(group_dialog);
        });
        bench->addWidget(slot);
    }
}

QWidget *QueueLobby::dialog(const QString &title, const QString &id, const QColor &accent) {
    auto *panel = new QFrame(frame.root);
    panel->setObjectName(id);
    // This mark is how dismiss_popups recognises the panel, which is a child widget and not a
    // window.
    panel->setProperty("kovrat_popup", true);
    panel->setAutoFillBackground(true);
    // The pop-up carries the page's look (its palette and fonts come from the page root it lies on).
    panel->setPalette(frame.root->palette());
    // The selector names the panel's id because QLabel is a QFrame too: without it each label
    // inside would get the border and background.
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: #0b1826; border: 2px solid %2; border-radius: 12px; }")
                             .arg(id, accent.name()));
    auto *outer = new QVBoxLayout(panel);
    auto *body = new QWidget;
    // body() finds the content column by this name, so the two must match.
    body->setObjectName(QStringLiteral("Body"));
    outer->addWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setSpacing(10);
    QHBoxLayout *head = PageKit::row(column);
    PageKit::label(head, title, 24, accent)->setObjectName(QStringLiteral("DialogTitle"));
    head->addStretch(1);
    // Closing only hides the panel, so its contents are still there when a tool opens it again.
    QPushButton *close = kit.button(head, QStringLiteral("Kapat"), [panel] { panel->hide(); });
    close->setObjectName(QStringLiteral("DialogClose"));
    column->addWidget(BoutiqueStyle::rule(nullptr));
    panel->hide();
    return panel;
}

// Returns null for a null dialog, for one without a "Body" child, or when that child's layout is
// not a vertical box.
QVBoxLayout *QueueLobby::body(QWidget *dialog) {
    auto *body = dialog ? dialog->findChild<QWidget *>(QStringLiteral("Body")) : nullptr;
    return body ? qobject_cast<QVBoxLayout *>(body->layout()) : nullptr;
}

void QueueLobby::open(QWidget *dialog) {
    if (!dialog) return;
    QWidget *parent = dialog->parentWidget();
    const int width = std::min(DIALOG_WIDTH, parent ? parent->width() : DIALOG_WIDTH);
    const int height = std::min(DIALOG_HEIGHT, parent ? parent->height() : DIALOG_HEIGHT);
    // A parent smaller than the dialog shrinks it. In 1280 x 720 it lies at (325, 232) with its
    // full size; in a parent 500 wide it is 500 wide at x = 0. Without a parent the geometry is
    // left alone.
    if (parent) dialog->setGeometry((parent->width() - width) / 2, (parent->height() - height) / 2, width, height);
    dialog->show();
    // Siblings created after the panel would otherwise be drawn over it.
    dialog->raise();
}

QPushButton *QueueLobby::tool(QBoxLayout *parent, const QString &id, const QString &glyph, const QString &caption,
                              const QColor &accent, QWidget *dialog) {
    auto *button = new QPushButton(glyph);
    button->setObjectName(id);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    // The corner radius of 28 in the style below is half of this side, which makes the button a
    // circle; change them together.
    button->setFixedSize(56, 56);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 2px solid %1; border-radius: 28px;"
                                         " background: #0d1c2b; font-size: 24px; }")
                              .arg(accent.name()));
    connect(button, &QPushButton::clicked, this, [dialog] { open(dialog); });
    parent->addWidget(button);
    return button;
}

void QueueLobby::add_actions(QBoxLayout *footer, QWidget *modes, bool in_party) {
    QWidget *search = dialog(QStringLiteral("OYUNCU ARA"), QStringLiteral("SearchLobbyDialog"), GOLD);
    QVBoxLayout *search_body = body(search);
    QHBoxLayout *line = PageKit::row(search_body);
    QLineEdit *field = PageKit::edit(line, QStringLiteral("Oyuncu adı"));
    field->setObjectName(QStringLiteral("PlayerSearchName"));
    field->setMaxLength(SEARCH_NAME_LIMIT);
    QPushButton *go = kit.button(line, QStringLiteral("OYUNCU ARA"), [this, field] { _search(field); });
    go->setObjectName(QStringLiteral("PlayerSearchButton"));
    connect(field, &QLineEdit::returnPressed, this, [this, field] { _search(field); });
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("PlayerSearchResults"));
    // render_search fills this column, so search answers can be shown only from here on.
    results = new QVBoxLayout(holder);
    results->setContentsMargins(0, 0, 0, 0);
    search_body->addWidget(holder);

    group_dialog = dialog(QStringLiteral("ARKADAŞLARINI DAVET ET"), QStringLiteral("GroupLobbyDialog"), GOLD);
    QVBoxLayout *group_body = body(group_dialog);
    PageKit::label(group_body, QStringLiteral("2v2 ve 3v3 için birlikte sıraya gir."), 19);
    QPointer<QWidget> group = group_dialog;
    kit.button(group_body, in_party ? QStringLiteral("GRUBA DÖN") : QStringLiteral("GRUP OLUŞTUR"), [this, group] {
           // The dialog is hidden before the signal, so a receiver that changes the page finds it
           // already closed.
           if (group) group->hide();
           emit group_requested();
       })->setObjectName(QStringLiteral("QueueGroupButton"));

    tool(footer, QStringLiteral("QueueSearchPlayers"), QStringLiteral("⌕"), QStringLiteral("Oyuncu ara"), GOLD, search);
    tool(footer, QStringLiteral("QueueInviteGroup"), QStringLiteral("+"), QStringLiteral("Takım grubu"), GOLD, group_dialog);
    tool(footer, QStringLiteral("QueueChangeMode"), QStringLiteral("↔"), QStringLiteral("Modu değiştir"), GOLD, modes);
}

void QueueLobby::_search(QWidget *input) {
    auto *field = qobject_cast<QLineEdit *>(input);
    if (!field) return;
    const QString name = field->text().trimmed();
    // An invalid name is ignored without a message, and the text and the focus stay for the player
    // to correct.
    if (!ServerProfile::valid_name(name)) return;
    SafeMargin::finish_entry(field);
    emit search_requested(name);
}

void QueueLobby::mode_style(QPushButton *item, bool selected) {
    if (!item) return;
    // The same look for the normal and the pressed state, so only the selection shows.
    const QString fill = selected ? QStringLiteral("#3a2d12") : QStringLiteral("#0d1a26");
    const QString edge = selected ? GOLD.name() : QStringLiteral("#4d6680");
    item->setStyleSheet(QStringLiteral("QPushButton, QPushButton:pressed, QPushButton:checked { background: %1;"
                                       " border: 2px solid %2; border-radius: 10px; color: #f1eee4; }")
                            .arg(fill, edge));
}

// Offline friends are skipped before the limit is tested, so they use up no place: with the second
// of six friends offline, the first, third, fourth and fifth are shown and the sixth ends the
// loop.
void QueueLobby::render_friends(const QVariantMap &social) {
    PageParts::clear(friends);
    friends_shown.clear();
    for (const QVariant &entry : social.value(QStringLiteral("friends")).toList()) {
        const QVariantMap row = entry.toMap();
        if (!row.value(QStringLiteral("online")).toBool()) continue;
        if (friends_shown.size() >= FRIENDS_SHOWN) break;
        const QString account = row.value(QStringLiteral("account")).toString();
        const QString name = name_of(row);
        auto *button = new QPushButton;
        button->setObjectName(QStringLiteral("QueueFriend"));
        // The caption is cut at 220 pixels; the tooltip, the signal and friends_shown carry the
        // full name.
        button->setText(button->fontMetrics().elidedText(name, Qt::ElideRight, 220));
        button->setToolTip(name);
        BoutiqueStyle::apply(button, false, true);
        // Account and name are captured by value, as the row they come from is gone once the loop
        // moves on.
        connect(button, &QPushButton::clicked, this, [this, account, name] { emit card_requested(account, name); });
        friends->addWidget(button);
        friends_shown.append(name);
    }
    if (friends_shown.isEmpty()) {
        PageKit::label(friends, QStringLiteral("Çevrimiçi arkadaş yok"), 18, PageParts::MUTED)
            ->setObjectName(QStringLiteral("QueueFriendsEmpty"));
    }
}

void QueueLobby::render_search(const QVariantList &players, const QVariantMap &social) {
    if (!results) return;
    // The two callbacks are matched to Actions by position: befriend first, then open_card.
    PlayerSearchList::render(kit, results, players, social,
                             {[this](const QString &account) { emit friend_requested(account); },
                              [this](const QString &account, const QString &name) { emit card_requested(account, name); }});
}

// Walks the widget tree downwards and closes each pop-up it finds open. A pop-up is a window of
// its own, a panel marked by dialog(), or a page confirmation known by its object name.
void QueueLobby::dismiss_popups(QWidget *parent) {
    if (!parent) return;
    for (QObject *object : parent->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child) continue;
        const bool popup = child->isWindow() || child->property("kovrat_popup").toBool() ||
                           child->objectName() == QLatin1String(PageParts::CONFIRM_NAME);
        // isHidden() tells whether the widget itself was hidden, so a pop-up shown on a page that
        // is currently out of sight still counts as open.
        if (popup && !child->isHidden()) {
            if (auto *modal = qobject_cast<QDialog *>(child)) {
                // reject() also emits the dialog's rejected signal, which a plain hide() would
                // not, so its owner learns of the cancel.
                modal->reject();
            } else if (auto *no = child->findChild<QPushButton *>(QStringLiteral("PageConfirmationNo"))) {
                // A confirmation answers "no", so its owner runs its cancel path.
                no->click();
            } else {
                child->hide();
            }
            // What lies inside a pop-up just closed went out of sight with it, so the walk does
            // not enter it.
            continue;
        }
        dismiss_popups(child);
    }
}

}  // namespace kovrat
