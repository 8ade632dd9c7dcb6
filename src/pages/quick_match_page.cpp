/*
 * Fills the shared lobby with the unranked sizes 1v1 to 3v3 and shows the state of the matchmaking
 * client. The hidden combo box holds the chosen size: size() reads it and the mode cards mirror
 * it. A card press goes through _choose, which obeys the busy and grouped flags that refresh()
 * sets. Nothing here listens to the client, so refresh() has to be called whenever its state
 * changes.
 */
#include "pages/quick_match_page.h"

#include "kit/ui/room_screen.h"
#include "services/quick_match_client.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kovrat {

namespace {

const char *const CAPTIONS[] = {"Düello", "İkili takım", "Takım oyunu"};

}  // namespace

QuickMatchPage::QuickMatchPage(const PageKit &kit, const PageKit::Frame &frame, const RemoteMarket &market,
                               const QueueLobby::Own &own, int size, bool in_party)
    : QObject(frame.root), frame(frame), grouped(in_party) {
    // Any other size becomes 1, which keeps size - 1 a valid index for the combo box.
    if (size < 1 || size > 3) size = 1;
    if (auto *shell = qobject_cast<RoomScreen *>(frame.root)) shell->set_match_format(size);
    queue_lobby = new QueueLobby(kit, frame, market, QStringLiteral("DERECESİZ"), own);
    QVBoxLayout *centre = queue_lobby->centre();

    sizes = new QComboBox;
    sizes->setObjectName(QStringLiteral("QuickMatchMode"));
    for (int id : {1, 2, 3}) sizes->addItem(QStringLiteral("%1v%1").arg(id), id);
    sizes->setCurrentIndex(size - 1);
    sizes->hide();
    centre->addWidget(sizes);

    modes = queue_lobby->dialog(QStringLiteral("MODU DEĞİŞTİR"), QStringLiteral("ModeLobbyDialog"), QueueLobby::GOLD);
    QVBoxLayout *body = QueueLobby::body(modes);
    QHBoxLayout *row = PageKit::row(body);
    for (int id : {1, 2, 3}) {
        auto *card = new QPushButton(QStringLiteral("◉ %1v%1\n%2").arg(id).arg(QString::fromUtf8(CAPTIONS[id - 1])));
        card->setObjectName(QStringLiteral("QuickMode%1").arg(id));
        // A checkable button toggles itself on a press before clicked is emitted, so _choose has
        // to set the checks of all cards again.
        card->setCheckable(true);
        card->setChecked(id == size);
        card->setMinimumSize(150, 84);
        QueueLobby::mode_style(card, id == size);
        connect(card, &QPushButton::clicked, this, [this, id] { _choose(id); });
        row->addWidget(card);
        cards.append(card);
    }
    kit.button(body, QStringLiteral("DERECELİ 1v1"), [this] { emit ranked_requested(); })
        ->setObjectName(QStringLiteral("QuickModeRanked"));

    note = PageKit::label(centre, QString(), 20);
    note->setObjectName(QStringLiteral("QuickMatchStatus"));
    note->setWordWrap(true);

    frame.footer->addStretch(1);
    queue_lobby->add_actions(frame.footer, modes, in_party);
    // this->size() reads the combo box at the press; a plain size would mean the constructor's
    // argument.
    search = kit.button(frame.footer, QStringLiteral("MAÇ BUL  ›"), [this] { emit search_requested(this->size()); });
    search->setObjectName(QStringLiteral("QuickMatchSearch"));
    PageKit::primary_action(search);
    cancel = kit.button(frame.footer, QStringLiteral("Aramayı iptal et"), [this] { emit cancel_requested(); });
    cancel->setObjectName(QStringLiteral("QuickMatchCancel"));
    cancel->hide();
    queue_lobby->set_slots(size);
}

int QuickMatchPage::size() const { return sizes->currentData().toInt(); }

void QuickMatchPage::_choose(int id) {
    // During a search or in a party the size is not this page's to change: the press leaves everything as is.
    if (busy || grouped) {
        // Undoes the button's own toggle: with size 2 kept and the 3v3 card pressed, 3v3 is
        // unchecked and 2v2 stays checked. The blocker keeps setChecked from emitting signals.
        for (int i = 0; i < cards.size(); ++i) {
            const QSignalBlocker quiet(cards[i]);
            cards[i]->setChecked(i + 1 == size());
        }
        return;
    }
    sizes->setCurrentIndex(id - 1);
    if (auto *shell = qobject_cast<RoomScreen *>(frame.root)) shell->set_match_format(id);
    queue_lobby->set_slots(id);
    for (int i = 0; i < cards.size(); ++i) {
        const QSignalBlocker quiet(cards[i]);
        cards[i]->setChecked(i + 1 == id);
        QueueLobby::mode_style(cards[i], i + 1 == id);
    }
    if (modes) modes->hide();
    // Emitted last, so a receiver that calls size() already gets the new value.
    emit size_chosen(id);
}

void QuickMatchPage::refresh(const QuickMatchClient &client, bool in_party) {
    // The wait for a room counts as busy too, so no second search can start between the match and
    // its room.
    busy = client.active() || client.awaiting_room();
    grouped = in_party;
    note->setText(client.description());
    sizes->setEnabled(!busy);
    for (QPushButton *card : cards) card->setEnabled(!busy && !in_party);
    // Only the caption differs: in all three cases the press emits search_requested, and its
    // receiver has to tell them apart.
    if (!client.available()) {
        search->setText(QStringLiteral("YENİDEN BAĞLAN  ›"));
    } else if (in_party) {
        search->setText(QStringLiteral("GRUBA DÖN  ›"));
    } else {
        search->setText(QStringLiteral("MAÇ BUL  ›"));
    }
    // A running cooldown blocks the search button alone; the mode cards stay usable.
    search->setEnabled(!busy && client.cooldown_ms() <= 0);
    cancel->setVisible(client.active());
    cancel->setEnabled(!client.requesting());
}

}  // namespace kovrat
