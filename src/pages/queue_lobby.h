#pragma once

#include "shell/page_kit.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kovrat {

class RemoteMarket;

// The lobby body that the quick match and ranked pages share: a wide centre section (the caller's content)
// with the bench of the player's own card ("QueueBench", "QueuePlayerBanner") and its invite slots, and the
// online friends ("QueueFriends") beside it; the pop-up dialogs of the page ("ModeLobbyDialog",
// "SearchLobbyDialog", "GroupLobbyDialog", each with its content column "Body") and the round footer tools
// that open them. It sends nothing itself: friends, search answers and presses leave through its signals.
class QueueLobby : public QObject {
    Q_OBJECT

public:
    static inline const QColor GOLD{0xe4, 0xc7, 0x7e};
    static constexpr int FRIENDS_SHOWN = 4;
    static constexpr int DIALOG_WIDTH = 630;
    static constexpr int DIALOG_HEIGHT = 255;
    static constexpr int SEARCH_NAME_LIMIT = 20;

    // The player's own card on the bench: the display name, the avatar (a disc skin) and the equipped frame.
    struct Own {
        QString name;
        QString avatar = QStringLiteral("nova");
        QString frame;
    };

    // Builds the body into `frame` (a page shell) with the centre section titled `title`.
    QueueLobby(const PageKit &kit, const PageKit::Frame &frame, const RemoteMarket &market, const QString &title,
               const Own &own);

    // The centre section's column, for the caller's own content.
    QVBoxLayout *centre() const { return centre_column; }
    // The bench's invite slots for a group of `amount` (the own card and `amount` - 1 slots).
    void set_slots(int amount);
    int slot_total() const { return slot_count; }

    // A new pop-up dialog named `id` on the page root, hidden, framed in `accent`: its column "Body" starts with
    // the title and a "Kapat" button, then a divider.
    QWidget *dialog(const QString &title, const QString &id, const QColor &accent);
    static QVBoxLayout *body(QWidget *dialog);
    // Shows `dialog` centred on its parent at 630 x 255.
    static void open(QWidget *dialog);
    // A circular footer button `id` with `glyph` that opens `dialog`; `caption` is its tooltip and accessible name.
    QPushButton *tool(QBoxLayout *parent, const QString &id, const QString &glyph, const QString &caption,
                      const QColor &accent, QWidget *dialog);
    // The player-search and group dialogs and the three footer tools (search, group, `modes`). The group
    // dialog's button reads "GRUBA DÖN" when `in_party`, else "GRUP OLUŞTUR".
    void add_actions(QBoxLayout *footer, QWidget *modes, bool in_party);
    // The look of a mode card.
    static void mode_style(QPushButton *item, bool selected);

    // The online friends of the social view, the first four in its order; "Çevrimiçi arkadaş yok" without one.
    void render_friends(const QVariantMap &social);
    QStringList friend_names() const { return friends_shown; }
    // The player search's answer into "PlayerSearchResults"; `social` gives the friend buttons their state.
    void render_search(const QVariantList &players, const QVariantMap &social);

    // Hides the open pop-ups under `parent`: a visible dialog or panel is hidden (a confirmation by its cancel
    // path, a modal dialog by rejecting it), any other child is walked in turn; a hidden one's children are not.
    static void dismiss_popups(QWidget *parent);

signals:
    // A friend or a search answer was pressed: their player card.
    void card_requested(const QString &account, const QString &name);
    // The player search with a valid username, trimmed.
    void search_requested(const QString &name);
    // The group dialog's button.
    void group_requested();
    // A search answer's "ARKADAŞ EKLE".
    void friend_requested(const QString &account);

private:
    void _search(QWidget *field);

    const PageKit &kit;
    PageKit::Frame frame;
    QVBoxLayout *centre_column = nullptr;
    QHBoxLayout *bench = nullptr;
    QWidget *bench_widget = nullptr;
    QWidget *banner = nullptr;
    QVBoxLayout *friends = nullptr;
    QVBoxLayout *results = nullptr;
    QPointer<QWidget> group_dialog;
    QStringList friends_shown;
    int slot_count = 1;
};

}  // namespace kovrat
