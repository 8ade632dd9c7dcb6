/*
 * Shows a shaded overlay whose card is emptied and refilled on each page change. open() stores the
 * page name and rebuilds, and configure_room() turns a room view into the flags and spectator list
 * that the menu page reads. Button presses either switch the page, hide the menu or emit a signal;
 * pausing, leaving and moving players are left to whoever is connected. The `practice` and
 * `online` flags are plain inputs, read at rebuild time, so they must be set before open().
 */
#include "match/hud/match_menu.h"

#include "kit/stadium/goal_notice.h"
#include "kit/ui/app_style.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/widget_look.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kovrat {

namespace {

const QColor TEXT_COLOR(0xde, 0xeb, 0xf2);

}  // namespace

MatchMenu::MatchMenu(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MatchMenu"));
    // Mouse events on the shade stop here instead of passing on to the parent widget.
    setAttribute(Qt::WA_NoMousePropagation);
    auto *outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    card = new QFrame(this);
    card->setObjectName(QStringLiteral("MatchMenuCard"));
    WidgetLook::set_panel(card, AppStyle::box(QColor(0x0b, 0x21, 0x30), AppStyle::GOLD));
    card->setMinimumWidth(530);
    column = new QVBoxLayout(card);
    column->setSpacing(14);
    outer->addWidget(card, 0, Qt::AlignCenter);
    // The card is still empty at this point; open() fills it before showing it.
    hide();
}

void MatchMenu::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.01, 0.04, 0.07, 0.84));
}

// Also serves as page switch while the menu is already visible. raise() puts it above sibling
// widgets that were added or raised later.
void MatchMenu::open(const QString &value) {
    page = value;
    _rebuild();
    show();
    raise();
}

void MatchMenu::close() {
    hide();
    // Focus is dropped only if it sits inside this menu; a focused widget elsewhere keeps it.
    if (QWidget *focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus)) focus->clearFocus();
}

// The return value tells the caller whether the key was used up here.
bool MatchMenu::back() {
    if (!isVisible()) return false;
    if (page == QLatin1String("help") || page == QLatin1String("leave")) {
        open(QStringLiteral("menu"));
    } else {
        close();
    }
    return true;
}

// Reads `online`, so that flag must be current before the call. Without the empty check on
// local_actor, a view lacking "admin" would match an empty local id and grant the admin rows.
void MatchMenu::configure_room(const QVariantMap &view, const QString &local_actor) {
    room_admin = online && !view.value(QStringLiteral("matchmaking")).toBool() &&
                 view.value(QStringLiteral("admin")).toString() == local_actor && !local_actor.isEmpty();
    room_paused = view.value(QStringLiteral("paused")).toBool();
    room_spectators.clear();
    // Spectators in the order they came into the room ("arrival"); a view without it is read in key order.
    const QVariantMap map = view.value(QStringLiteral("members")).toMap();
    QStringList order;
    // Ids that are no longer members, and repeats, are skipped. With arrival b, x, b and members
    // a, b, c the order becomes b, and the next loop adds a and c.
    for (const QVariant &id : view.value(QStringLiteral("arrival")).toList()) {
        if (map.contains(id.toString()) && !order.contains(id.toString())) order.append(id.toString());
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!order.contains(it.key())) order.append(it.key());
    }
    for (const QString &actor : order) {
        const QVariantMap member = map.value(actor).toMap();
        // Team 2 marks a spectator here. A member without a "team" entry reads as 0 and is left
        // out.
        if (member.value(QStringLiteral("team")).toLongLong() != 2) continue;
        const QString name = member.value(QStringLiteral("name"), QStringLiteral("Oyuncu")).toString();
        room_spectators.append({actor, GoalNotice::clean_name(name)});
    }
    // A hidden menu needs no rebuild, because open() always does one. A visible one keeps its
    // current page.
    if (isVisible()) _rebuild();
}

void MatchMenu::_text_row(const QString &text, int pixel_size, const QColor &color) {
    QLabel *label = RoomScreen::text(text, card, pixel_size, color);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumWidth(480);
}

// `action` is copied into the click handler and again into the timer, so it outlives the button it
// came from. The menu is the timer's context object, so a pending action is dropped if the menu is
// destroyed first.
void MatchMenu::_button(const QString &text, const QString &name, std::function<void()> action, bool primary) {
    auto *button = new QPushButton(text, card);
    button->setObjectName(name);
    button->setMinimumHeight(54);
    button->setFocusPolicy(Qt::NoFocus);
    if (primary) {
        AppStyle::primary(button);
    } else {
        AppStyle::interactive(button);
    }
    // Deferred to the end of the current event: the action may rebuild the column that holds the button.
    QPointer<MatchMenu> self(this);
    connect(button, &QPushButton::clicked, this, [self, action] {
        QTimer::singleShot(0, self, [self, action] {
            if (self) action();
        });
    });
    column->addWidget(button);
}

void MatchMenu::_rebuild() {
    // takeAt() hands over the layout item but not its widget, so both are released separately. It
    // returns null once the column is empty, which ends the loop.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the tree at once (lookups by name see only the new rows), freed after the current event.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // Rows are appended from top to bottom, so the order of the calls below is the order on the
    // card.
    _text_row(QStringLiteral("KOVRAT  /  CLASSIC STADIUM"), 16, AppStyle::GOLD);
    if (page == QLatin1String("help")) {
        _text_row(QStringLiteral("Kontroller"), 34, TEXT_COLOR);
        _text_row(QStringLiteral("Joystick: hareket\nBoş alanda sürükle: kamerayı çevir\n"
                                 "Pas / Şut: top yakındayken bir kez dokun\nBasılı tutmak daha güçlü vurmaz.\n"
                                 "İsabetten sonra tekrar vurmak için yeniden dokun.\nSaha görünümü: yukarıdan bakış"),
                  22, TEXT_COLOR);
        _button(QStringLiteral("‹ Maç menüsü"), QStringLiteral("BackToMatchMenu"), [this] { open(); });
    } else if (page == QLatin1String("leave")) {
        _text_row(practice ? QStringLiteral("Sahadan çık?") : QStringLiteral("Maçtan ayrıl?"), 34, TEXT_COLOR);
        _text_row(online ? QStringLiteral("Odadan ve maçtan ayrılacaksın.")
                         : QStringLiteral("Bu antrenman oturumu kapanacak."),
                  22, TEXT_COLOR);
        _button(QStringLiteral("Vazgeç · Maça dön"), QStringLiteral("CancelMatchLeave"), [this] { close(); }, true);
        // Only reports the choice; the menu stays open until its owner acts.
        _button(QStringLiteral("Evet, ayrıl"), QStringLiteral("ConfirmMatchLeave"), [this] { emit leave_confirmed(); });
    } else {
        _menu_page();
    }
}

void MatchMenu::_menu_page() {
    _text_row(practice ? QStringLiteral("Serbest saha") : QStringLiteral("Maç menüsü"), 34, TEXT_COLOR);
    // A paused room takes precedence over the online and practice wording.
    _text_row(room_paused ? QStringLiteral("Maç duraklatıldı.")
                          : (online ? QStringLiteral("Online maç devam ediyor.")
                                    : QStringLiteral("Antrenman duraklatıldı.")),
              20, AppStyle::GOLD);
    _button(QStringLiteral("Maça dön"), QStringLiteral("ResumeMatch"), [this] { close(); }, true);
    if (room_admin) {
        // The request is the opposite of the state this button was drawn with. Capturing a copy
        // keeps it matching the label the player pressed, even if configure_room() changes
        // room_paused before the deferred action runs.
        const bool paused = room_paused;
        _button(paused ? QStringLiteral("Maçı sürdür") : QStringLiteral("Maçı duraklat"),
                QStringLiteral("ToggleRoomPause"), [this, paused] { emit pause_requested(!paused); });
        if (paused) {
            for (const auto &[id, name] : room_spectators) {
                _text_row(name, 19, TEXT_COLOR);
                // An own copy for the handlers, since configure_room() clears the list that `id`
                // refers to. The id is also part of each button's object name, which keeps the
                // names distinct between spectators.
                const QString actor = id;
                // Team 0 is red and team 1 is blue in restore_requested.
                _button(QStringLiteral("Kırmızı takıma al"), QStringLiteral("RestoreRed") + actor,
                        [this, actor] { emit restore_requested(actor, 0); });
                _button(QStringLiteral("Mavi takıma al"), QStringLiteral("RestoreBlue") + actor,
                        [this, actor] { emit restore_requested(actor, 1); });
            }
        }
    }
    _button(QStringLiteral("Nasıl oynanır?"), QStringLiteral("MatchHelp"), [this] { open(QStringLiteral("help")); });
    // Distinct from the overlay's gear icon "MatchSettings", so a lookup by name finds one node.
    _button(QStringLiteral("Ayarlar"), QStringLiteral("MatchMenuSettings"), [this] {
        // Closing first means the menu is already hidden when directly connected receivers of the
        // signal run.
        close();
        emit settings_requested();
    });
    _button(practice ? QStringLiteral("Sahadan çık") : QStringLiteral("Maçtan ayrıl"), QStringLiteral("AskMatchLeave"),
            [this] { open(QStringLiteral("leave")); });
}

}  // namespace kovrat
