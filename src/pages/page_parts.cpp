/*
 * Builds and tears down widgets without keeping state of its own: sections and option lists go
 * into a caller's layout, while the confirmation floats over a root widget. Teardown hides first
 * and deletes later, so it can be triggered from a click on a widget that is itself being removed.
 * Whether a confirmation is open is read back from the root's children.
 */
#include "pages/page_parts.h"

#include "kit/ui/room_screen.h"
#include "shell/page_kit.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// Marks a panel that has been answered but still exists until the event loop deletes it.
constexpr const char *CLOSING = "kovrat_closing";

}  // namespace

QVBoxLayout *PageParts::section(QBoxLayout *parent, const QString &title, const QColor &accent) {
    auto *holder = new QWidget;
    auto *holder_box = new QVBoxLayout(holder);
    holder_box->setContentsMargins(0, 0, 0, 0);
    parent->addWidget(holder);
    // An invalid colour, the default argument, leaves the accent to RoomScreen::section.
    QWidget *column = accent.isValid() ? RoomScreen::section(holder, title, accent) : RoomScreen::section(holder, title);
    return qobject_cast<QVBoxLayout *>(column->layout());
}

void PageParts::clear(QBoxLayout *layout) {
    if (!layout) return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // A nested layout is its own layout item: item and nested are the same object, so after
        // deleting nested the loop must skip the delete below or it would be freed twice.
        if (QLayout *nested = item->layout()) {
            if (auto *box = qobject_cast<QBoxLayout *>(nested)) clear(box);
            delete nested;
            continue;
        }
        delete item;
    }
}

QComboBox *PageParts::choice(QBoxLayout *row, const QString &caption, const QString &name) {
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    row->addLayout(column, 1);
    PageKit::label(column, caption, 17, MUTED);
    auto *list = new QComboBox;
    list->setObjectName(name);
    list->setMinimumHeight(48);
    column->addWidget(list);
    return list;
}

QWidget *PageParts::confirm(QWidget *root, const QString &title, const QString &text, const QString &yes,
                            const QString &no, std::function<void()> confirmed, std::function<void()> cancelled,
                            int width, int height) {
    if (!root || has_confirmation(root)) return nullptr;
    auto *panel = new QFrame(root);
    panel->setObjectName(QString::fromLatin1(CONFIRM_NAME));
    panel->setAutoFillBackground(true);
    // The selector repeats CONFIRM_NAME, and its #name part keeps the border off the labels, which
    // are QFrames too.
    panel->setStyleSheet(QStringLiteral("QFrame#PageConfirmation { background: #0d1b2a; border: 2px solid #e4c77e; }"));
    auto *column = new QVBoxLayout(panel);
    QLabel *heading = PageKit::label(column, title, 24, GOLD);
    heading->setObjectName(QStringLiteral("PageConfirmationTitle"));
    QLabel *body = PageKit::label(column, text, 18);
    body->setObjectName(QStringLiteral("PageConfirmationText"));
    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    QPointer<QFrame> guard(panel);
    const auto close = [guard] {
        if (!guard) return;
        guard->setProperty(CLOSING, true);
        guard->hide();
        guard->deleteLater();
    };
    auto *accept = new QPushButton(yes);
    accept->setObjectName(QStringLiteral("PageConfirmationYes"));
    buttons->addWidget(accept);
    auto *cancel = new QPushButton(no);
    cancel->setObjectName(QStringLiteral("PageConfirmationNo"));
    buttons->addWidget(cancel);
    QObject::connect(accept, &QPushButton::clicked, panel, [close, confirmed = std::move(confirmed)] {
        // Closing comes first so the callback may open another confirmation: has_confirmation() no
        // longer counts this panel.
        close();
        if (confirmed) confirmed();
    });
    QObject::connect(cancel, &QPushButton::clicked, panel, [close, cancelled = std::move(cancelled)] {
        close();
        if (cancelled) cancelled();
    });
    // The position is computed once; a 1280 x 720 root with the default size puts the panel at
    // 380, 270.
    panel->setGeometry((root->width() - width) / 2, (root->height() - height) / 2, width, height);
    panel->show();
    panel->raise();
    return panel;
}

bool PageParts::has_confirmation(const QWidget *root) {
    if (!root) return false;
    for (const QWidget *panel : root->findChildren<QWidget *>(QString::fromLatin1(CONFIRM_NAME))) {
        // isHidden() tests the panel's own flag, so a panel under a root that is not on screen
        // still counts.
        if (!panel->isHidden() && !panel->property(CLOSING).toBool()) return true;
    }
    return false;
}

}  // namespace kovrat
