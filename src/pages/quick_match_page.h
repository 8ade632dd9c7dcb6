#pragma once

#include "pages/queue_lobby.h"
#include "shell/page_kit.h"

#include <QObject>
#include <QPointer>
#include <QVector>

class QComboBox;
class QLabel;
class QPushButton;

namespace kovrat {

class QuickMatchClient;
class RemoteMarket;

// The quick match lobby ("quick-match", "EŞLEŞME LOBİSİ"): the shared queue lobby titled "DERECESİZ", the
// hidden size list "QuickMatchMode", the mode dialog with the cards "QuickMode1" to "QuickMode3" and the way to
// ranked play, the status line "QuickMatchStatus" and, in the footer, the queue tools, "QuickMatchSearch" and
// "QuickMatchCancel". It draws the quick match client it is given and sends nothing itself.
class QuickMatchPage : public QObject {
    Q_OBJECT

public:
    // `size` is the lobby size (1, 2 or 3) shown at first; `in_party` fixes the group dialog's button.
    QuickMatchPage(const PageKit &kit, const PageKit::Frame &frame, const RemoteMarket &market,
                   const QueueLobby::Own &own, int size, bool in_party);

    // Follows the client: the status, the size list and cards, the search and cancel buttons.
    void refresh(const QuickMatchClient &client, bool in_party);
    // The size the search asks for.
    int size() const;

    QueueLobby *lobby() const { return queue_lobby; }
    QWidget *mode_dialog() const { return modes; }
    QComboBox *size_list() const { return sizes; }
    QPushButton *mode_card(int size) const { return size >= 1 && size <= 3 ? cards[size - 1] : nullptr; }
    QLabel *status_label() const { return note; }
    QPushButton *search_button() const { return search; }
    QPushButton *cancel_button() const { return cancel; }

signals:
    // A mode card was chosen (outside a search and a party): the size to keep.
    void size_chosen(int size);
    void search_requested(int size);
    void cancel_requested();
    void ranked_requested();

private:
    void _choose(int size);

    PageKit::Frame frame;
    QueueLobby *queue_lobby = nullptr;
    QPointer<QWidget> modes;
    QComboBox *sizes = nullptr;
    QVector<QPushButton *> cards;
    QLabel *note = nullptr;
    QPushButton *search = nullptr;
    QPushButton *cancel = nullptr;
    bool busy = false;
    bool grouped = false;
};

}  // namespace kovrat
