#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QGridLayout;
class QPushButton;
class QVBoxLayout;

namespace kovrat {

class TouchScroll;

// A two-pane shelf of shop items: on the left a scrolling grid of item slot_grid (picture and a count in the
// corner), on the right a detail column that shows the pressed slot's card. One slot is pressed at a time,
// and the first slot added shows its card at once, so the column is never empty while the shelf has items.
// The shelf emits nothing: each slot's `show_item` builds its card, and the page wires the card's buttons.
class InventoryShelf : public QWidget {
    Q_OBJECT

public:
    static constexpr int COLUMNS = 3;
    // Builds the item's card in the detail column it is given.
    using ShowItem = std::function<void(QWidget *detail)>;

    explicit InventoryShelf(QWidget *parent = nullptr);

    // Adds a slot named "ItemSlot<n>" and returns its button.
    QPushButton *add_slot(const QString &kind, const QString &title, const QString &count, const ShowItem &show_item);
    int slot_count() const { return count; }

    TouchScroll *list = nullptr;
    QGridLayout *slot_grid = nullptr;
    QWidget *detail = nullptr;
    QButtonGroup *selection = nullptr;

private:
    void _show(const ShowItem &show_item);

    int count = 0;
};

}  // namespace kovrat
