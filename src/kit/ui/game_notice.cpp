/*
 * Builds a hidden full-window card once, then reuses it: present() refills the texts, shows the
 * card, restacks and gives the button focus. Notices on one host share no registry. Each carries
 * its layer number as a dynamic property, and _restack() finds its siblings through it. The host's
 * event filter triggers a restack after a child is added, while event() swallows pointer input. A
 * click is only passed on as action_requested, so hiding the card is up to the owner.
 */
#include "kit/ui/game_notice.h"

#include "kit/ui/boutique_style.h"
#include "kit/ui/connection_signal.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kovrat {
namespace {

// The presence of this property is what makes a host's child count as a layer. Its integer value
// is the sort key in _restack().
constexpr const char *LAYER_PROPERTY = "kovrat_layer";

}  // namespace

GameNotice::GameNotice(QWidget *host) : QWidget(host) {
    setObjectName(QStringLiteral("GameNotice"));
    setProperty(LAYER_PROPERTY, draw_order);
    setAttribute(Qt::WA_NoMousePropagation, true);
    _build();
    if (host != nullptr) {
        UiTree::fill_parent(this);
        host->installEventFilter(this);
    }
    // An explicit hide() keeps the notice hidden when the host itself is shown later.
    hide();
}

void GameNotice::_build() {
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    overlay = new QWidget;
    overlay->setObjectName(QStringLiteral("NoticeOverlay"));
    root->addWidget(overlay);
    // The shade over the whole screen, and the centring container beneath the card that stops the pointer.
    overlay->setAttribute(Qt::WA_StyledBackground, true);
    overlay->setStyleSheet(WidgetLook::selector(overlay) +
                           QStringLiteral(" { background-color: %1; }")
                               .arg(BoxStyle::css_color(QColor::fromRgbF(0.01f, 0.025f, 0.05f, 0.88f))));
    auto *centre = new QVBoxLayout(overlay);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(_card(), 0, Qt::AlignCenter);
}

QWidget *GameNotice::_card() {
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("NoticeCard"));
    card->setMinimumWidth(620);
    BoutiqueStyle::make_theme()->apply(card);
    BoxStyle plate = BoutiqueStyle::plate(BoutiqueStyle::INK, BoutiqueStyle::GOLD);
    plate.content_margins = QMargins(30, 30, 30, 30);
    WidgetLook::set_panel(card, plate);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(plate.content_margins);
    column->setSpacing(18);
    icon = new ConnectionSignal;
    column->addWidget(icon, 0, Qt::AlignHCenter);
    heading = BoutiqueStyle::label(QString(), card, 32, BoutiqueStyle::GOLD);
    heading->setObjectName(QStringLiteral("NoticeHeading"));
    heading->setAlignment(Qt::AlignCenter);
    body = BoutiqueStyle::label(QString(), card, 22);
    body->setObjectName(QStringLiteral("NoticeBody"));
    body->setMinimumWidth(560);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    BoutiqueStyle::rule(card);
    action = new QPushButton;
    action->setObjectName(QStringLiteral("NoticeAction"));
    action->setMinimumSize(220, 60);
    BoutiqueStyle::apply(action, true);
    column->addWidget(action, 0, Qt::AlignHCenter);
    // Signal to signal: the click leaves the notice open and its texts unchanged.
    connect(action, &QPushButton::clicked, this, &GameNotice::action_requested);
    return card;
}

// The number is kept twice, in draw_order for layer() and in the property that sibling notices
// read, so both must change together.
void GameNotice::set_layer(int value) {
    draw_order = value;
    setProperty(LAYER_PROPERTY, value);
    _restack();
}

void GameNotice::present(const QString &title, const QString &text, const QString &caption, bool connection) {
    heading->setText(title);
    body->setText(text);
    action->setText(caption);
    icon->setVisible(connection);
    show();
    _restack();
    // Focus is asked for after show(), because a hidden button cannot take it at once.
    action->setFocus(Qt::OtherFocusReason);
}

// Raises the layers from lowest to highest, so the last one raised ends on top. With A at 110, B
// at 120 and C at 110, the order of raising is A, C, B. The stable sort keeps equal layers in
// their present order, and children without the property end up below.
void GameNotice::_restack() {
    QWidget *host = parentWidget();
    if (host == nullptr) {
        raise();
        return;
    }
    std::vector<QWidget *> layers;
    for (QObject *child : host->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget != nullptr && widget->property(LAYER_PROPERTY).isValid()) {
            layers.push_back(widget);
        }
    }
    std::stable_sort(layers.begin(), layers.end(), [](const QWidget *a, const QWidget *b) {
        return a->property(LAYER_PROPERTY).toInt() < b->property(LAYER_PROPERTY).toInt();
    });
    for (QWidget *widget : layers) {
        widget->raise();
    }
}

bool GameNotice::eventFilter(QObject *watched, QEvent *event) {
    // A page added to the host later would otherwise stack above the notices.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded) {
        // The event arrives while the child is still being added, so the restack waits for the
        // next turn of the event loop. Having this as context drops the call if the notice is
        // destroyed first.
        QTimer::singleShot(0, this, [this] { _restack(); });
    }
    return false;
}

bool GameNotice::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // Nothing beneath the shade may be touched.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

}  // namespace kovrat
