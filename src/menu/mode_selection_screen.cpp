/*
 * Builds the mode picker on its first show and turns clicks, taps, drags, wheel turns and arrow
 * keys into one selected index. configure() has to run before build(), which creates the cards
 * once from the stored entries. Choices meet in select_entry(), which clamps the index, moves the
 * strip, restyles the cards, fills the hero and emits the signal. The strip's position is one
 * number, offset, in pixels: index × pitch() centres that card. Pointer input reaches the strip
 * through eventFilter() and _strip_input(), then runs as begin_drag(), move_drag() and end_drag(),
 * with pointer naming the single contact being followed.
 */
#include "menu/mode_selection_screen.h"

#include "menu/arena_backdrop.h"
#include "menu/menu_style.h"
#include "menu/play_mode_art.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QGraphicsColorizeEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// Sections:
//   1. helpers: family tints and the entry texts
//   2. construction: header, hero card, selector strip, footer and family buttons
//   3. selection: selecting an entry, the snap animation and the scroll offset
//   4. layout: placing the hero and the card strip on resize
//   5. gestures: drags, wheel and keys on the strip

namespace kovrat {

namespace {

const QColor CARD_DIM(0x8d, 0xa3, 0xb6);
constexpr int SNAP_MS = 180;

// A full-screen tint over the backdrop.
class Tint : public QWidget {
public:
    Tint(QWidget *parent, QColor color) : QWidget(parent), color(color) {
        // The tint covers the whole screen, so it must let the pointer through.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color); }

private:
    QColor color;
};

// The family tints, RRGGBBAA.
QColor family_tint(const QString &family) {
    // Any family other than these two, "main" included, takes the last colour. The fourth value is
    // opacity: 0xdc is 220 of 255, so about 14 % of the backdrop shows through.
    if (family == QLatin1String("fun")) return QColor(0x20, 0x12, 0x38, 0xdc);
    if (family == QLatin1String("custom")) return QColor(0x25, 0x17, 0x29, 0xdd);
    return QColor(0x04, 0x15, 0x22, 0xda);
}

// Makes a styled button and appends it to its parent's row, so the order of the calls is the order
// on screen. The node name becomes the object name.
QPushButton *make_button(const QString &text, const char *node, QWidget *parent, bool primary = false,
                         bool quiet = false) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromUtf8(node));
    button->setMinimumHeight(48);
    // A click must not take the keyboard focus away from the screen, which handles the arrow keys.
    button->setFocusPolicy(Qt::NoFocus);
    MenuStyle::button(button, primary, quiet);
    if (auto *box = qobject_cast<QBoxLayout *>(parent->layout())) box->addWidget(button);
    return button;
}

}  // namespace

ModeSelectionScreen::ModeSelectionScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModeSelectionScreen"));
    setFocusPolicy(Qt::StrongFocus);
    // The release of a press may never arrive once the application loses the foreground, and a
    // pointer left set would block every later drag. With this as the context object, the
    // connection ends with the screen.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) cancel_gesture();
    });
}

ModeSelectionScreen::~ModeSelectionScreen() { stop_snap(); }

// Only stores values and touches no widget: the cards and the visibility of the bot button are
// read from here once, during the build. When two entries share an id, the first one wins.
void ModeSelectionScreen::configure(const QVariantList &values, bool entertainment, const QString &initial) {
    entries = values;
    fun = entertainment;
    selected = 0;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].toMap().value(QStringLiteral("id")).toString() == initial) {
            selected = i;
            break;
        }
    }
}

QString ModeSelectionScreen::_entry_text(int index, const char *key) const {
    // An index out of range or a missing key gives an empty string, so callers need no check of
    // their own, even with no entries.
    if (index < 0 || index >= entries.size()) return {};
    return entries[index].toMap().value(QString::fromUtf8(key)).toString();
}

// ---- Construction ----

void ModeSelectionScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Runs on every show, but build() does its work only the first time.
    build();
}

void ModeSelectionScreen::build() {
    if (built) return;
    // Set before the widgets exist, because select_entry() further down fills the hero only when
    // this is true. Until then layout_hero() and layout_strip() protect themselves by testing
    // their widgets for null.
    built = true;
    if (parentWidget()) setGeometry(parentWidget()->rect());
    // Built while the screen is being shown, so its direct children are shown explicitly.
    (new ArenaBackdrop(this))->show();
    // Later children are stacked above earlier ones, so the order backdrop, tint, column is what
    // puts the tint between the picture and the controls.
    tint = new Tint(this, family_tint(family));
    tint->show();
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("ModeLayout"));
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(24, 24, 24, 24);
    lines->setSpacing(10);
    _build_header(column);
    _build_hero(column);
    _build_selector(column);
    _build_footer(column);
    _build_families(column);
    column->show();
    // The widgets exist now but are still empty: this call fills the hero texts, the launch
    // caption and the card styles, and emits selection_changed for the initial entry.
    select_entry(selected, false);
    layout_strip();
    layout_hero();
    // Gives the three full-screen children their size at once. There is no real event here, hence
    // the null check in resizeEvent().
    resizeEvent(nullptr);
}

void ModeSelectionScreen::_build_header(QWidget *column) {
    auto *header = new QWidget(column);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    QPushButton *back = make_button(QStringLiteral("‹  GERİ"), "ModeBack", header);
    back->setMinimumSize(112, 52);
    connect(back, &QPushButton::clicked, this, &ModeSelectionScreen::back_requested);
    heading = MenuStyle::label(QStringLiteral("MOD SEÇ"), header, 30, MenuStyle::TEXT, true);
    heading->setAlignment(Qt::AlignCenter);
    heading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QPushButton *guide = make_button(QStringLiteral("REHBER"), "ModeGuide", header);
    connect(guide, &QPushButton::clicked, this, &ModeSelectionScreen::guide_requested);
    column->layout()->addWidget(header);
}

void ModeSelectionScreen::_build_hero(QWidget *column) {
    // The artwork and the texts are not in a layout of the hero, because they may overlap.
    // layout_hero() places them, and the event filter calls it whenever the hero changes size.
    hero = new QWidget(column);
    hero->setObjectName(QStringLiteral("ModeHero"));
    hero->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    artwork = new PlayModeArt(hero);
    artwork->setObjectName(QStringLiteral("ModeArtwork"));
    info = new QWidget(hero);
    info->setObjectName(QStringLiteral("ModeInfo"));
    info->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *texts = new QVBoxLayout(info);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setAlignment(Qt::AlignTop);
    hero_title = MenuStyle::wrapped(QString(), info, 52);
    hero_title->setFont(MenuStyle::display_font(52));
    hero_detail = MenuStyle::wrapped(QString(), info, 20, MenuStyle::MUTED);
    hero->installEventFilter(this);
    // The stretch of 1 gives the hero the height that the other rows leave over.
    static_cast<QBoxLayout *>(column->layout())->addWidget(hero, 1);
}

void ModeSelectionScreen::_build_selector(QWidget *column) {
    auto *row_widget = new QWidget(column);
    auto *row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    QPushButton *previous = make_button(QStringLiteral("‹"), "ModePrevious", row_widget);
    previous->setFixedSize(52, 60);
    // No check for the ends is needed: at the first entry this asks for -1 and select_entry()
    // clamps it back to 0.
    connect(previous, &QPushButton::clicked, this, [this] { select_entry(selected - 1); });
    strip = new QWidget(row_widget);
    strip->setObjectName(QStringLiteral("ModeCarousel"));
    strip->setMinimumHeight(102);
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    strip->setAttribute(Qt::WA_AcceptTouchEvents);
    strip->installEventFilter(this);
    row->addWidget(strip, 1);
    QPushButton *next = make_button(QStringLiteral("›"), "ModeNext", row_widget);
    next->setFixedSize(52, 60);
    connect(next, &QPushButton::clicked, this, [this] { select_entry(selected + 1); });

    track = new QWidget(strip);
    track->setObjectName(QStringLiteral("ModeTrack"));
    // Track and cards let the pointer through so that every press lands on the strip, where a drag
    // can be told from a tap. end_drag() works out from the position which card was tapped.
    track->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Cards are appended in entry order, and the rest of the code relies on cards[i] belonging to
    // entries[i].
    for (int i = 0; i < entries.size(); ++i) {
        auto *card = new QPushButton(track);
        card->setObjectName(_entry_text(i, "node"));
        card->setFlat(true);
        card->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        card->setAttribute(Qt::WA_TransparentForMouseEvents);
        card->setFocusPolicy(Qt::TabFocus);
        auto *art = new PlayModeArt(card, true);
        // select_entry() and _layout_cards() look up "CardArt" and "CardTitle" by name and use the
        // result without a null check, so a rename must be made there too.
        art->setObjectName(QStringLiteral("CardArt"));
        art->select(_entry_text(i, "id"));
        auto *title = MenuStyle::label(_entry_text(i, "title"), card, 22);
        title->setObjectName(QStringLiteral("CardTitle"));
        title->setAlignment(Qt::AlignCenter);
        // Pointer presses go to the strip instead, so this serves activation by keyboard, which
        // the tab focus allows.
        connect(card, &QPushButton::clicked, this, [this, i] { select_entry(i); });
        cards.append(card);
    }
    static_cast<QBoxLayout *>(column->layout())->addWidget(row_widget);
}

void ModeSelectionScreen::_build_footer(QWidget *column) {
    auto *footer = new QWidget(column);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    count = MenuStyle::wrapped(QString(), footer, 18, MenuStyle::MUTED);
    count->setObjectName(QStringLiteral("ModeCount"));
    count->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    try_bot = make_button(QStringLiteral("BOTLARLA DENE"), "ModeTryBots", footer);
    try_bot->setVisible(fun);
    // Reads selected at the moment of the click, so it reports the entry shown then and not the
    // one at build time. The launch button does the same.
    connect(try_bot, &QPushButton::clicked, this, [this] { emit bot_requested(_entry_text(selected, "id")); });
    // Created without a caption: select_entry() sets it from the entry's "button" text.
    launch = make_button(QString(), "ModeContinue", footer, true);
    launch->setMinimumSize(254, 58);
    connect(launch, &QPushButton::clicked, this, [this] { emit launch_requested(_entry_text(selected, "id")); });
    column->layout()->addWidget(footer);
}

void ModeSelectionScreen::_build_families(QWidget *column) {
    auto *tabs = new QWidget(column);
    tabs->setObjectName(QStringLiteral("ModeFamilies"));
    auto *row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    const QList<std::pair<const char *, const char *>> families{
        {"main", "ANA MOD"}, {"fun", "EĞLENCE"}, {"custom", "ÖZEL"}};
    // A family that is neither "fun" nor "custom" marks the "main" tab as the current one.
    const QString current =
        family == QLatin1String("fun") || family == QLatin1String("custom") ? family : QStringLiteral("main");
    for (const auto &[group, caption] : families) {
        const QString id = QString::fromUtf8(group);
        const bool mine = id == current;
        const QByteArray node = QByteArray("ModeFamily_") + group;
        // The current family's tab is drawn as primary and the others as quiet. The node bytes
        // need to live only for this call, since make_button() copies them into a QString.
        QPushButton *tab = make_button(QString::fromUtf8(caption), node.constData(), tabs, mine, !mine);
        tab->setFixedHeight(50);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Appended after the button's own style sheet, so that between equal selectors this colour
        // wins.
        if (!mine)
            tab->setStyleSheet(tab->styleSheet() +
                               QStringLiteral("QAbstractButton { color: %1; }").arg(MenuStyle::css(MenuStyle::MUTED)));
        connect(tab, &QPushButton::clicked, this, [this, id, mine] {
            if (!mine) emit family_requested(id);
        });
    }
    column->layout()->addWidget(tabs);
}

// ---- Selection ----

void ModeSelectionScreen::select_entry(int index, bool animate) {
    // With no entries nothing is selected and no signal goes out.
    if (entries.isEmpty()) return;
    // Callers may pass any index: with three entries, 5 becomes 2 and -1 becomes 0.
    selected = std::clamp(index, 0, int(entries.size()) - 1);
    // An earlier animation would keep writing its own offsets over the new ones, and snap can hold
    // only one.
    stop_snap();
    // With 220 px cards the pitch is 234, so entry 2 rests at offset 468.
    const double target = selected * pitch();
    if (animate && built && isVisible() && !MenuStyle::reduced_motion()) {
        snap = new QVariantAnimation(this);
        // Starts from the present offset and not from the previous card, so a released drag or an
        // interrupted snap goes on without a jump.
        snap->setStartValue(offset);
        snap->setEndValue(target);
        snap->setDuration(SNAP_MS);
        snap->setEasingCurve(QEasingCurve::OutCubic);
        connect(snap, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { set_scroll_offset(value.toDouble()); });
        connect(snap, &QVariantAnimation::finished, this, [this] {
            // The animation is still emitting this signal, so it must be deleted later and not
            // here. Clearing the pointer makes snapping() false.
            snap->deleteLater();
            snap = nullptr;
        });
        snap->start();
    } else {
        set_scroll_offset(target);
    }
    for (int i = 0; i < cards.size(); ++i) {
        const bool chosen = i == selected;
        auto *title = cards[i]->findChild<QLabel *>(QStringLiteral("CardTitle"));
        title->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(MenuStyle::css(chosen ? MenuStyle::HIGHLIGHT : MenuStyle::TEXT)));
        auto *art = cards[i]->findChild<PlayModeArt *>(QStringLiteral("CardArt"));
        art->highlight(chosen);
        // Stored as a property of the picture for _layout_cards(), which does the actual scaling.
        // That is why the cards are laid out again after this loop.
        art->setProperty("card_scale", chosen ? 1.0 : 0.86);
        if (chosen) {
            art->setGraphicsEffect(nullptr);
        } else {
            // The picture owns its effect, and setting another deletes the one before, so a fresh
            // one per selection does not pile up.
            auto *dim = new QGraphicsColorizeEffect(art);
            dim->setColor(CARD_DIM);
            dim->setStrength(0.55);
            art->setGraphicsEffect(dim);
        }
    }
    if (built) {
        hero_title->setText(_entry_text(selected, "title"));
        hero_detail->setText(_entry_text(selected, "detail"));
        launch->setText(_entry_text(selected, "button"));
        artwork->select(_entry_text(selected, "id"));
        artwork->highlight(true);
    }
    if (built) _layout_cards();
    // Goes out on each call that has entries, even when the index stays the same, as after a
    // cancelled gesture. Listeners have to tolerate repeats.
    emit selection_changed(_entry_text(selected, "id"));
    if (built) layout_hero();
}

void ModeSelectionScreen::stop_snap() {
    if (!snap) return;
    // Stopping early does not emit finished(), so the clean-up is repeated here. The offset stays
    // where the animation had brought it, which lets begin_drag() pick up a strip in motion.
    snap->stop();
    snap->deleteLater();
    snap = nullptr;
}

bool ModeSelectionScreen::snapping() const { return snap != nullptr; }

void ModeSelectionScreen::set_scroll_offset(double value) {
    // Stored unclamped, and kept even before the strip exists; the callers see to the range.
    offset = value;
    if (!strip || !track) return;
    // Centres the card whose track position equals the offset. In an 800 px strip with 220 px
    // cards, offset 234 puts the track at 290 - 234 = 56, so card 1, at 234 in the track, appears
    // at 290. The 5 px on top is half of the 10 px that _layout_cards() takes off the height.
    track->move(int(std::round((strip->width() - card_width()) / 2.0 - offset)), 5);
}

// Depends on the screen's height, so the pitch is 210 or 234. An offset computed with one is wrong
// for the other, and layout_strip() recomputes it.
double ModeSelectionScreen::card_width() const { return compact() ? 196.0 : 220.0; }

// The offset at which the last card is centred: three entries at pitch 234 give 468. The lower
// bound covers an empty list, where the product is negative.
double ModeSelectionScreen::_max_offset() const { return std::max(0.0, (entries.size() - 1) * pitch()); }

// ---- Layout ----

void ModeSelectionScreen::layout_hero() {
    if (!hero) return;
    const double w = hero->width();
    const double h = hero->height();
    const bool small = compact();
    hero_title->setFont(MenuStyle::display_font(small ? 38 : 52));
    hero_detail->setFont(MenuStyle::body_font(small ? 17 : 20));
    // Texts on the left, picture on the right. A hero of 1000 × 400 gives texts from x = 18 to 448
    // and a picture from 420 to 1000; the small overlap is why info is raised at the end.
    if (gallery()) {
        info->setGeometry(QRectF(18, std::max(8.0, 0.16 * h), std::max(100.0, 0.43 * w), h - 16).toRect());
        artwork->setGeometry(QRectF(0.42 * w, 0, 0.58 * w, h).toRect());
        const int carousel = small ? 174 : 232;
        // A new minimum can resize the hero and lead back here through the event filter; that
        // second pass finds the value already set.
        if (strip->minimumHeight() != carousel) strip->setMinimumHeight(carousel);
        hero_title->setAlignment(Qt::AlignLeft);
        hero_detail->setAlignment(Qt::AlignLeft);
    } else {
        info->setGeometry(QRectF(16, 8, w - 32, h).toRect());
        const double top = small ? 96.0 : 114.0;
        // The picture is centred below the space kept for the texts: 19 % on either side leaves 62
        // % of the width. The lower bound keeps its height positive in a very low hero.
        artwork->setGeometry(QRectF(0.19 * w, top, 0.62 * w, std::max(1.0, h - top)).toRect());
        hero_title->setAlignment(Qt::AlignHCenter);
        hero_detail->setAlignment(Qt::AlignHCenter);
    }
    info->raise();
}

void ModeSelectionScreen::layout_strip() {
    if (!strip) return;
    // Sizes come first, then the position. A running snap is dropped because its target may have
    // been computed with the old pitch.
    _layout_cards();
    stop_snap();
    set_scroll_offset(selected * pitch());
}

void ModeSelectionScreen::_layout_cards() {
    const double width = card_width();
    const double step = width + GAP;
    const double card_height = std::max(1.0, strip->height() - 10.0);
    track->resize(int(std::ceil(entries.size() * step)), int(card_height));
    for (int i = 0; i < cards.size(); ++i) {
        QPushButton *card = cards[i];
        card->setGeometry(QRectF(i * step, 0, width, card_height).toRect());
        auto *art = card->findChild<PlayModeArt *>(QStringLiteral("CardArt"));
        // A picture that select_entry() has not yet styled has no such property and counts as full
        // size.
        const double scale = art->property("card_scale").isValid() ? art->property("card_scale").toDouble() : 1.0;
        const QSizeF full(width - 6, std::max(1.0, card_height - 36));
        // In a 102 px strip with 220 px cards the full picture is 214 × 56. At 0.86 it shrinks to
        // about 184 × 48 and moves in by about 15 and 4 px, so its centre stays put.
        const QSizeF shown = full * scale;
        // Scaled about its own centre.
        art->setGeometry(
            QRectF(QPointF(3, 2) + QPointF(full.width() - shown.width(), full.height() - shown.height()) / 2, shown)
                .toRect());
        auto *title = card->findChild<QLabel *>(QStringLiteral("CardTitle"));
        const QString text = _entry_text(i, "title");
        title->setFont(MenuStyle::display_font(text.size() > 16 ? 18 : 22));
        title->setGeometry(QRectF(14, card_height - 34, width - 28, 30).toRect());
        // Cut from the entry's full title and not from the label's present text, so a wider card
        // gets the missing letters back. It depends on the font and the width set just above.
        title->setText(title->fontMetrics().elidedText(text, Qt::ElideRight, title->width()));
    }
}

void ModeSelectionScreen::resizeEvent(QResizeEvent *event) {
    if (event) QWidget::resizeEvent(event);
    // Every direct child is stretched over the whole screen, so a widget with a size of its own
    // belongs inside the column.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
    if (built) layout_hero();
}

// ---- Gestures ----

bool ModeSelectionScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == strip) {
        if (event->type() == QEvent::Resize) {
            // Only observed: returning false lets the strip handle its own resize as well.
            layout_strip();
            return false;
        }
        return _strip_input(event);
    }
    if (watched == hero && event->type() == QEvent::Resize) layout_hero();
    return QWidget::eventFilter(watched, event);
}

// Returns true for input the strip consumes. All pointer kinds share the same three drag methods
// and differ only in the id they pass.
bool ModeSelectionScreen::_strip_input(QEvent *event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        // One touch event can carry several fingers in different states; stationary ones match no
        // branch.
        for (const QEventPoint &point : touch->points()) {
            const int id = point.id();
            if (point.state() == QEventPoint::State::Pressed)
                begin_drag(point.position(), id);
            else if (point.state() == QEventPoint::State::Updated)
                move_drag(point.position(), id);
            else if (point.state() == QEventPoint::State::Released)
                end_drag(point.position(), id);
        }
        // Accepting the touch keeps its updates coming to the strip and stops Qt from also turning
        // it into mouse events, which would start a second gesture.
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        cancel_gesture();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (event->type() == QEvent::MouseButtonPress)
                begin_drag(mouse->position(), MOUSE);
            else
                end_drag(mouse->position(), MOUSE);
        }
        return true;
    }
    case QEvent::MouseMove:
        if (pointer == MOUSE) move_drag(static_cast<QMouseEvent *>(event)->position(), MOUSE);
        return true;
    case QEvent::Wheel: {
        // One event moves at most one entry, however large its angle, and an event without an
        // angle moves none.
        const QPoint turn = static_cast<QWheelEvent *>(event)->angleDelta();
        // Up or left goes back one entry, down or right forward one.
        if (turn.y() > 0 || turn.x() > 0)
            select_entry(selected - 1);
        else if (turn.y() < 0 || turn.x() < 0)
            select_entry(selected + 1);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // The second press of a quick pair arrives as this event. No drag starts, and end_drag()
        // ignores the release that follows because no pointer is held.
        return true;
    default:
        return false;
    }
}

void ModeSelectionScreen::begin_drag(QPointF point, int id) {
    if (pointer != NO_POINTER) return;  // a second finger does nothing
    // Must come before the offset is read, so that the drag starts from a strip at rest.
    stop_snap();
    pointer = id;
    pressed_at = point;
    starting_scroll = offset;
    dragging = false;
}

void ModeSelectionScreen::move_drag(QPointF point, int id) {
    if (id != pointer || pointer == NO_POINTER) return;
    const QPointF delta = point - pressed_at;
    // A drag needs more than 12 px sideways and more sideways than vertical travel: (15, 4) starts
    // one, (15, 20) does not. Once started it lasts until release, even if the finger returns.
    if (!dragging && std::abs(delta.x()) > DRAG_START && std::abs(delta.x()) > std::abs(delta.y())) dragging = true;
    // Pulling left gives a negative delta and raises the offset: from 234, a pull of -100 leads to
    // 334. The clamp stops the strip at the first and last card.
    if (dragging) set_scroll_offset(std::clamp(starting_scroll - delta.x(), 0.0, _max_offset()));
}

void ModeSelectionScreen::end_drag(QPointF point, int id) {
    if (id != pointer || pointer == NO_POINTER) return;
    const QPointF delta = point - pressed_at;
    // Stays as it is for a press that was neither drag nor tap, such as a vertical swipe of 30 px.
    int index = selected;
    if (dragging) {
        // Rounds to the nearest card. From card 1 at pitch 234, a pull to offset 334 still gives
        // 1, but its 100 px exceed FLICK and move on to 2. A pull to 360 rounds to 2 by itself and
        // gets no extra step.
        index = int(std::floor(offset / pitch() + 0.5));
        if (index == selected && std::abs(delta.x()) > FLICK) index += delta.x() < 0 ? 1 : -1;
    } else if (std::hypot(delta.x(), delta.y()) < TAP) {
        // The inverse of set_scroll_offset(). With the track at 56, a tap at x = 600 gives 544 /
        // 234, so card 2. The gap after a card counts as part of it, and taps beyond either end
        // are clamped by select_entry().
        const double track_left = (strip->width() - card_width()) / 2.0 - offset;
        index = int(std::floor((point.x() - track_left) / pitch()));
    }
    // The gesture is closed before select_entry() emits, so a listener finds no drag in progress.
    pointer = NO_POINTER;
    dragging = false;
    select_entry(index);
}

void ModeSelectionScreen::cancel_gesture() {
    pointer = NO_POINTER;
    dragging = false;
    // Brings a half-dragged strip straight back to the selected card. Before the build there is no
    // strip, and only the gesture state is reset.
    if (strip) select_entry(selected, false);
}

void ModeSelectionScreen::keyPressEvent(QKeyEvent *event) {
    // Holding an arrow key moves one entry only, since repeats are passed on to the base class
    // like any other key.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        select_entry(selected + (event->key() == Qt::Key_Left ? -1 : 1));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kovrat
