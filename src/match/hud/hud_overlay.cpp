/*
 * Lays Qt buttons, labels and panels over the match and paints the rest of the touch HUD beneath
 * them. The constructor builds the parts that the setup asks for, then arrange places them. After
 * that the owner pushes state in: present stores a HudControls record that painting, layout and
 * the notices read, while separate calls feed the score, tutorial, voice and health texts. Clicks
 * leave as signals, so the overlay does not change the match itself. The health and tutorial parts
 * exist only when the setup asks for them, hence the null checks around them.
 */
#include "match/hud/hud_overlay.h"

#include "core/base/turkish_case.h"
#include "core/sim/goal_record.h"
#include "core/sim/match_simulation.h"
#include "engine/canvas/painter_canvas.h"
#include "engine/text/font_library.h"
#include "kit/ui/app_style.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/touch_scroll.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/widget_look.h"
#include "kit/stadium/goal_notice.h"
#include "match/hud/hud_painter.h"
#include "match/hud/hud_stadium.h"
#include "match/hud/match_menu.h"
#include "match/hud/match_scoreboard.h"
#include "match/hud/match_health.h"
#include "match/hud/replacement_vote.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Sections:
//   1. widget helpers: text and icon buttons, recolouring, panel looks and elided labels
//   2. construction: buttons, panels, the health dialog and the tutorial texts
//   3. layout and presentation: arranging controls, hit tests and the per-frame update
//   4. tutorial, rear view and voice icons
//   5. health panel: amounts, texts and painting

namespace kovrat {

namespace {

const QColor RED_TITLE(0xff, 0x86, 0x8e);
const QColor BLUE_TITLE(0x8a, 0xcf, 0xff);
const QColor NOTE_COLOR(0xb2, 0xd3, 0xdf);
const QColor VOICE_OFF(0x73, 0x85, 0x97);

const QColor BUTTON_TEXT(0xe9, 0xe7, 0xdc);
const QColor TEXT_COLOR = RoomScreen::TEXT_COLOR;

// A button of the overlay in the app theme's look, at its own font size. Tight padding: the overlay's fixed
// button sizes hold their labels whole.
QPushButton *text_button(const QString &text, const QString &name, int font_px, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // A click leaves the keyboard focus where it was, so key input is not diverted to the button.
    button->setFocusPolicy(Qt::NoFocus);
    AppStyle::interactive(button);
    WidgetLook::set_text(button, BUTTON_TEXT, font_px, QString::fromLatin1(AppStyle::FONT),
                         QStringLiteral("padding: 2px 4px;"));
    return button;
}

// The packaged picture tinted in one colour (white when on, grey when off).
QIcon tinted(const QString &path, const QColor &color) {
    QPixmap picture = QIcon(path).pixmap(QSize(30, 30));
    QPainter painter(&picture);
    // SourceIn keeps the picture's transparency and replaces its colour, so the fill shows only
    // where the icon is drawn.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), color);
    painter.end();
    return QIcon(picture);
}

QPushButton *icon_button(const QString &name, const QString &icon, const QString &tooltip, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    // Remembered so that voice_icons can tint again from the packaged picture instead of from an
    // already tinted one.
    button->setProperty("icon_path", icon);
    button->setIcon(tinted(icon, Qt::white));
    button->setIconSize(QSize(30, 30));
    button->setToolTip(tooltip);
    button->setFixedSize(58, 50);
    button->setFocusPolicy(Qt::NoFocus);
    AppStyle::interactive(button);
    WidgetLook::set_text(button, BUTTON_TEXT, 18, QString(), QStringLiteral("padding: 0px;"));
    return button;
}

// A plain-text label of the page shell's builder, added to `parent`'s layout.
QLabel *text(const QString &value, QWidget *parent, int pixel_size, const QColor &color,
             Qt::Alignment alignment = Qt::AlignCenter, bool wrap = false) {
    QLabel *label = RoomScreen::text(value, parent, pixel_size, color);
    label->setAlignment(alignment);
    label->setWordWrap(wrap);
    return label;
}

// The same label in another colour, at its size and face.
void recolor(QLabel *label, const QColor &color) {
    WidgetLook::set_text(label, color, WidgetLook::text_size(label), WidgetLook::text_font_path(label));
}

void panel_look(QWidget *panel, const QColor &fill, const QColor &edge) {
    WidgetLook::set_panel(panel, AppStyle::box(fill, edge));
}

// Cut with an ellipsis to the width of the panel that holds the label (less its frame and margins).
void set_elided(QLabel *label, const QString &text) {
    // Measured from the panel's present width, so the panel should be laid out first: the 420
    // pixel goal notice leaves 384 for text. The floor of 40 covers a panel that has no real width
    // yet.
    const int room = std::max(40, label->parentWidget()->width() - 36);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, room));
}

}  // namespace

// --- construction ---

HudOverlay::HudOverlay(const Setup &overlay_setup, QWidget *parent) : QWidget(parent), setup(overlay_setup) {
    setObjectName(QStringLiteral("TouchHUD"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    if (parent != nullptr) {
        // The overlay is still hidden here, so Qt holds back the resize event until show().
        // arrange therefore does not run on parts that have not been built.
        setGeometry(parent->rect());
        // A child widget does not follow its parent's size by itself; eventFilter does that from
        // the parent's resize events.
        parent->installEventFilter(this);
    }
    AppStyle::make_theme()->apply(this);
    _build_buttons();
    _build_panels();
    if (setup.health) _build_health();
    if (setup.guided_training) _build_tutorial();
    auto *menu = new MatchMenu(this);
    menu->practice = setup.practice_mode;
    menu->online = setup.online_mode;
    connect(menu, &MatchMenu::leave_confirmed, this, &HudOverlay::leave_requested);
    connect(menu, &MatchMenu::settings_requested, this, &HudOverlay::settings_requested);
    parts.match_menu = menu;
    // Needs all of the unconditional parts, the menu included, because arrange uses them without
    // null checks.
    arrange();
    // Comes after the building steps, since it hides buttons that they have just set up.
    if (setup.guided_training) tutorial_controls(0);
    show();
}

void HudOverlay::_build_buttons() {
    auto *settings = icon_button(QStringLiteral("MatchSettings"), QStringLiteral(":/assets/ui/match-settings.svg"),
                                 QStringLiteral("Ayarlar"), this);
    connect(settings, &QPushButton::clicked, this, [this] {
        emit settings_requested();
    });
    // The first tooltips assume a closed microphone and open listening; voice_icons replaces them
    // once the real state is known.
    auto *mic = icon_button(QStringLiteral("MatchMicrophone"), QStringLiteral(":/assets/ui/match-mic.svg"),
                            QStringLiteral("Mikrofonu aç"), this);
    connect(mic, &QPushButton::clicked, this, &HudOverlay::microphone_requested);
    auto *speaker = icon_button(QStringLiteral("MatchSpeaker"), QStringLiteral(":/assets/ui/match-speaker.svg"),
                                QStringLiteral("Dinlemeyi kapat"), this);
    connect(speaker, &QPushButton::clicked, this, &HudOverlay::speaker_requested);
    // Both icons are created even when voice is not allowed, and only hidden, so arrange and
    // voice_icons can use them unchecked.
    mic->setVisible(setup.match_voice_allowed);
    speaker->setVisible(setup.match_voice_allowed);
    parts.settings_icon = settings;
    parts.mic_icon = mic;
    parts.speaker_icon = speaker;

    auto *vote = new ReplacementVote(this);
    connect(vote, &ReplacementVote::chosen, this, &HudOverlay::replacement_chosen);
    parts.replacement_panel = vote;

    auto *menu_button = text_button(QStringLiteral("Maç menüsü"), QStringLiteral("MatchMenuButton"), 20, this);
    connect(menu_button, &QPushButton::clicked, this, [this] { emit menu_requested(QStringLiteral("menu")); });
    parts.menu_button = menu_button;

    auto *reconnect = text_button(QStringLiteral("Tekrar bağlan"), QStringLiteral("MatchReconnect"), 20, this);
    reconnect->hide();
    connect(reconnect, &QPushButton::clicked, this, &HudOverlay::reconnect_requested);
    parts.reconnect_button = reconnect;

    auto *board = new MatchScoreboard(this);
    if (!setup.arena_label.isEmpty()) board->arena_label = TurkishCase::upper(setup.arena_label);
    parts.score_card = board;

    auto *camera = text_button(QStringLiteral("Saha görünümü"), QStringLiteral("MatchCamera"), 19, this);
    connect(camera, &QPushButton::clicked, this, &HudOverlay::view_next);
    parts.camera_button = camera;

    auto *tools = text_button(QString(), QStringLiteral("MatchTools"), 20, this);
    tools->setFixedSize(174, 44);
    // One button with three possible jobs. Voice wins over practice settings, and the help page is
    // what remains.
    if (setup.match_voice_allowed) {
        tools->setText(QStringLiteral("Ses"));
        connect(tools, &QPushButton::clicked, this, &HudOverlay::voice_toggled);
    } else if (setup.practice_mode) {
        tools->setText(QStringLiteral("Ayarlar"));
        connect(tools, &QPushButton::clicked, this, &HudOverlay::settings_requested);
    } else {
        tools->setText(QStringLiteral("Kontroller"));
        connect(tools, &QPushButton::clicked, this, [this] { emit menu_requested(QStringLiteral("help")); });
    }
    // An online match without voice hides the button, so its help role appears only offline and
    // outside practice.
    tools->setVisible(setup.match_voice_allowed || !setup.online_mode);
    parts.tools_button = tools;
}

void HudOverlay::_build_panels() {
    auto *scroll = new TouchScroll(this);
    scroll->setObjectName(QStringLiteral("MatchVoiceScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *voice = new QWidget(scroll);
    voice->setObjectName(QStringLiteral("MatchVoicePanel"));
    // No pointer is kept: the layout belongs to the panel and can be reached through its layout().
    new QVBoxLayout(voice);
    scroll->setWidget(voice);
    scroll->hide();
    parts.voice_scroll = scroll;
    parts.voice_panel = voice;

    auto *reset = text_button(QStringLiteral("Topu sıfırla"), QStringLiteral("MatchReset"), 20, this);
    reset->setVisible(setup.practice_mode);
    connect(reset, &QPushButton::clicked, this, &HudOverlay::rematch_requested);
    parts.reset_button = reset;

    auto *rear = new QWidget(this);
    rear->setObjectName(QStringLiteral("RearBallView"));
    // Touches on the rear picture pass through to whatever lies beneath, so it does not block part
    // of the play area. The goal notice below does the same.
    rear->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The layout has to exist before text() is called, because that helper adds its label to the
    // parent's layout. The other panels keep the same order.
    auto *rear_column = new QVBoxLayout(rear);
    rear_column->setContentsMargins(6, 4, 6, 6);
    text(QStringLiteral("ARKA GÖRÜŞ · TOP"), rear, 14, AppStyle::GOLD);
    auto *image = new QLabel(rear);
    image->setAlignment(Qt::AlignCenter);
    // The stretch of 1 gives the picture the height that the caption leaves over.
    rear_column->addWidget(image, 1);
    rear->hide();
    parts.rear_panel = rear;
    parts.rear_image = image;

    auto *event = new QFrame(this);
    event->setObjectName(QStringLiteral("TopGoalNotice"));
    event->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel_look(event, QColor(0x07, 0x1b, 0x29, 0xed), AppStyle::GOLD);
    auto *event_column = new QVBoxLayout(event);
    event_column->setContentsMargins(0, 0, 0, 0);
    event_column->setSpacing(0);
    parts.event_title = text(QString(), event, 24, AppStyle::GOLD);
    parts.event_detail = text(QString(), event, 18, TEXT_COLOR);
    // Hidden until event_notices finds a goal, a result, a kickoff countdown or a replay to show.
    event->hide();
    parts.event_panel = event;
}

void HudOverlay::_build_health() {
    // A tap on the ping label opens the health panel: the label is the panel's only way in.
    auto *ping_button = new QPushButton(this);
    ping_button->setObjectName(QStringLiteral("MatchPingButton"));
    ping_button->setFocusPolicy(Qt::NoFocus);
    ping_button->setFlat(true);
    ping_button->setFixedSize(160, 30);
    WidgetLook::set_panel(ping_button, BoxStyle());
    connect(ping_button, &QPushButton::clicked, this, &HudOverlay::health_requested);
    auto *ping = RoomScreen::text(QStringLiteral("Ping —"), ping_button, 18, NOTE_COLOR);
    ping->setObjectName(QStringLiteral("MatchPing"));
    // The button has no layout, so the label is sized by hand to the button's fixed 160 by 30.
    ping->setGeometry(0, 0, 160, 30);
    // A dark halo around the text keeps it readable over a bright sky.
    auto *outline = new QGraphicsDropShadowEffect(ping);
    outline->setColor(QColor(0x06, 0x10, 0x19));
    outline->setBlurRadius(6);
    outline->setOffset(0, 0);
    ping->setGraphicsEffect(outline);
    parts.ping_label = ping;

    auto *dialog = new QWidget(this);
    dialog->setObjectName(QStringLiteral("ConnectionHealthOverlay"));
    // A black layer at 166 of 255, about 65 percent, dims the match around the box. arrange
    // stretches it over the whole overlay.
    WidgetLook::set_panel(dialog, [] {
        BoxStyle shade;
        shade.fill = QColor(0, 0, 0, 166);
        return shade;
    }());
    auto *outer = new QVBoxLayout(dialog);
    auto *box = new QFrame(dialog);
    box->setObjectName(QStringLiteral("ConnectionHealthBox"));
    panel_look(box, QColor(0x0b, 0x21, 0x30), AppStyle::GOLD);
    box->setMinimumWidth(620);
    // Rows appear in the order in which they are created from here on, with the return button
    // added last.
    auto *column = new QVBoxLayout(box);
    column->setSpacing(14);
    text(QStringLiteral("BAĞLANTI DURUMU"), box, 16, AppStyle::GOLD);
    parts.health_title = text(QStringLiteral("Bağlantı ölçülüyor"), box, 28, AppStyle::GOLD);
    parts.health_detail = text(QString(), box, 22, TEXT_COLOR, Qt::AlignLeft | Qt::AlignVCenter, true);
    parts.health_detail->setMinimumWidth(570);
    parts.health_hint = text(QString(), box, 20, TEXT_COLOR, Qt::AlignLeft | Qt::AlignVCenter, true);
    // The reserved height keeps the box from changing size when a short hint replaces a longer
    // one.
    parts.health_hint->setMinimumSize(570, 65);
    text(QStringLiteral("Yalnız bu cihazdaki son ölçümler · Maç duraklamaz.\n"
                        "RTT: gidiş-dönüş süresi; sunucu işlem süresi ayrı ölçülmüyor.\n"
                        "Paket kaybı ve internet hızı bu ekrandan ölçülmez."),
         box, 16, QColor(0x95, 0xb1, 0xbe), Qt::AlignLeft | Qt::AlignVCenter, true);
    auto *back = new QPushButton(QStringLiteral("Maça dön"), box);
    back->setObjectName(QStringLiteral("HealthReturn"));
    back->setMinimumHeight(48);
    back->setFocusPolicy(Qt::NoFocus);
    AppStyle::primary(back);
    // The click only emits health_closed; the dialog is not hidden by this connection.
    connect(back, &QPushButton::clicked, this, &HudOverlay::health_closed);
    column->addWidget(back);
    outer->addWidget(box, 0, Qt::AlignCenter);
    dialog->hide();
    parts.health_dialog = dialog;
    parts.health_return = back;
}

void HudOverlay::_build_tutorial() {
    auto *panel = new QFrame(this);
    // Not "PracticeGuide": that is the tracker's class name, and lookups by name must find the panel alone.
    panel->setObjectName(QStringLiteral("PracticeGuidePanel"));
    panel_look(panel, QColor(0x07, 0x1b, 0x29, 0xee), QColor(0x52, 0x70, 0x7b));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    parts.guide_title = text(QString(), panel, 20, AppStyle::GOLD, Qt::AlignLeft | Qt::AlignVCenter);
    parts.guide_detail = text(QString(), panel, 19, TEXT_COLOR, Qt::AlignLeft | Qt::AlignTop, true);
    parts.guide_detail->setMinimumWidth(268);
    // The instructions take the spare height, which keeps the finish button at the bottom of the
    // panel.
    column->setStretchFactor(parts.guide_detail, 1);
    auto *finish = new QPushButton(QStringLiteral("REHBERİ TAMAMLA"), panel);
    finish->setObjectName(QStringLiteral("GuideFinish"));
    finish->setFocusPolicy(Qt::NoFocus);
    AppStyle::primary(finish);
    // tutorial_controls reveals it at stage 5, the last one.
    finish->hide();
    connect(finish, &QPushButton::clicked, this, &HudOverlay::tutorial_finished);
    column->addWidget(finish);
    parts.guide_panel = panel;
    parts.guide_next = finish;
}

// --- layout and presentation ---

bool HudOverlay::eventFilter(QObject *watched, QEvent *event) {
    // The new geometry triggers resizeEvent and, through it, arrange. The event is only observed,
    // so the parent still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void HudOverlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Places every part from the overlay's size, the scoreboard's height and the minimap's bottom
// edge. It can be repeated at any time after construction and reads `shown`, so a new record has
// to be stored before the call.
void HudOverlay::arrange() {
    const int w = width();
    const int h = height();
    // The icon row starts 8 pixels under the minimap. At 1280 wide with no match that is 24 + 132
    // + 8 = 164.
    const int y0 = static_cast<int>(HudControls::minimap_rect(QSizeF(size()), shown.sim).bottom()) + 8;
    parts.menu_button->setGeometry(18, 18, 126, 48);
    parts.camera_button->setGeometry(156, 18, 138, 48);
    parts.reset_button->setGeometry(18, 112, std::max(235, parts.reset_button->sizeHint().width()), 44);
    parts.reconnect_button->setGeometry(22, 170, 190, 48);
    // The board may ask for more than 70 pixels, so the notice further down is placed from this
    // value and stays 8 pixels below the board.
    const int board_height = std::max(70, parts.score_card->minimumSizeHint().height());
    parts.score_card->setGeometry((w - 340) / 2, 18, 340, board_height);
    // Steps of 64 pixels: the 58 pixel icons stand 6 apart, running leftwards from the right edge.
    parts.settings_icon->move(w - 76, y0);
    parts.mic_icon->move(w - 140, y0);
    parts.speaker_icon->move(w - 204, y0);
    parts.tools_button->move(w - parts.tools_button->width() - 18, y0 + 60);
    parts.replacement_panel->move((w - 400) / 2, 190);
    parts.replacement_panel->adjustSize();
    // Clamped at zero, because a window narrower than 280 or lower than 230 would give a negative
    // size.
    parts.voice_scroll->setGeometry(140, 120, std::max(0, w - 280), std::max(0, h - 230));
    parts.event_panel->setGeometry((w - 420) / 2, 26 + board_height, 420, 72);
    if (parts.guide_panel) parts.guide_panel->setGeometry((w - 330) / 2, 118, 330, 150);
    // The label fills its button, so it is the parent button that has to move.
    if (parts.ping_label) parts.ping_label->parentWidget()->move(25, 73);
    if (parts.health_dialog) parts.health_dialog->setGeometry(rect());
    parts.match_menu->setGeometry(rect());
    // Raising in this order settles who covers whom: the match menu on top, then the health
    // dialog, then the vote.
    parts.replacement_panel->raise();
    if (parts.health_dialog) parts.health_dialog->raise();
    parts.match_menu->raise();
}

void HudOverlay::present(const HudControls &controls) {
    // Compared before `shown` is overwritten, and arranged only afterwards, because arrange reads
    // the new match. The check spares a full layout on frames where neither the minimap's bottom
    // nor the match has changed.
    const bool moved = controls.map_rect.bottom() != shown.map_rect.bottom() || controls.sim != shown.sim;
    // The copy still holds plain pointers to the match and the stadium view. Both must stay alive
    // until the next present, since painting and the frame update follow them.
    shown = controls;
    if (moved) arrange();
    update();
}

// Tells whether an overlay pixel belongs to a widget rather than to the play area. Buttons are
// searched at every depth and mapped to overlay coordinates, since many sit inside panels.
bool HudOverlay::control_at(QPointF point) const {
    const QPoint p = point.toPoint();
    for (const QAbstractButton *button : findChildren<QAbstractButton *>()) {
        // isVisible is also false when a parent is hidden, so the buttons of a closed dialog do
        // not claim touches.
        if (button->isVisible() && QRect(button->mapTo(this, QPoint(0, 0)), button->size()).contains(p)) return true;
    }
    // These two panels count with their whole area, so a tap between their buttons is not taken
    // for a move in the match.
    for (const QWidget *panel : {static_cast<const QWidget *>(parts.replacement_panel.data()),
                                 static_cast<const QWidget *>(parts.guide_panel.data())}) {
        if (panel != nullptr && panel->isVisible() && panel->geometry().contains(p)) return true;
    }
    return false;
}

void HudOverlay::frame_update() {
    if (parts.replacement_panel) parts.replacement_panel->tick();
    // The rear picture is scaled only while its panel is visible, which spares that work on other
    // frames.
    if (parts.rear_panel && parts.rear_panel->isVisible()) {
        // 30 percent of the width, reaching the 384 cap at 1280. The image then gets 372 by 186;
        // the 12 pixels taken off match the panel's side margins.
        const int r = static_cast<int>(std::min(384.0, 0.3 * width()));
        parts.rear_panel->setGeometry((width() - r) / 2, 110, r, r / 2 + 30);
        if (shown.stadium != nullptr) {
            const QImage picture = shown.stadium->rear_image();
            // While no new picture is ready the last one stays, which avoids a blank flash.
            if (!picture.isNull()) {
                parts.rear_image->setPixmap(QPixmap::fromImage(picture.scaled(
                    QSize(r - 12, (r - 12) / 2), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            }
        }
    }
    update();
}

// Refreshes the scoreboard and picks the one message for the notice panel. A goal comes before the
// final result, the result before the kickoff countdown, and a replay overrides all three.
void HudOverlay::event_notices(const MatchSimulation &sim, const QString &actor, GoalNotice &notice,
                               int kickoff_countdown, qint64 now_ms) {
    const QVariantMap names = shown.stadium != nullptr ? shown.stadium->scorer_names() : QVariantMap();
    const QString phase = shown.stadium != nullptr ? shown.stadium->cinematic_phase() : QString();
    // Any running cinematic phase closes the rear view.
    if (!phase.isEmpty() && parts.rear_panel) parts.rear_panel->hide();
    // Measured before refresh, because new content can change the height the board asks for.
    const int board_height = parts.score_card->minimumSizeHint().height();
    parts.score_card->refresh(&sim, actor, setup.practice_mode, names);
    if (parts.score_card->minimumSizeHint().height() != board_height) {
        // Posted to the event loop, so the layout runs after this update has finished. With `this`
        // as context, the call is dropped if the overlay is destroyed first.
        QTimer::singleShot(0, this, &HudOverlay::arrange);
    }
    // Observed on every call, even where the next line replaces the answer, so that the notice
    // keeps following the score.
    int scored = notice.observe(sim, now_ms);
    // Offline, the simulation's own last goal is used for the whole celebration.
    if (!setup.online_mode && sim.celebration > 0.0) scored = static_cast<int>(sim.last_goal);
    const int k = kickoff_countdown;
    // A value other than 0 or 1 means no side to name, so the panel does not open for a goal.
    const bool celebrating_goal = sim.celebration > 0.0 && (scored == 0 || scored == 1);
    parts.event_panel->setVisible(k > 0 || sim.finished || celebrating_goal);
    const QString scorer = GoalNotice::scorer_text(sim, names);
    const QString score = QStringLiteral("%1  :  %2").arg(sim.score[0]).arg(sim.score[1]);
    if (celebrating_goal) {
        QString title = QStringLiteral("GOL!  ·  ") + (scored == 0 ? QStringLiteral("KIRMIZI") : QStringLiteral("MAVİ"));
        if (sim.goal_record && sim.goal_record->own_goal) title += QStringLiteral(" · KENDİ KALESİNE");
        parts.event_title->setText(title);
        recolor(parts.event_title, scored == 0 ? RED_TITLE : BLUE_TITLE);
        // A long scorer name is cut to the panel's width; the score stands first and so stays
        // readable.
        set_elided(parts.event_detail,
                   score + QStringLiteral("  ·  ") + (scorer.isEmpty() ? QStringLiteral("Gol atan bilinmiyor") : scorer));
    } else if (sim.finished) {
        parts.event_title->setText(sim.score[0] == sim.score[1]
                                      ? QStringLiteral("BERABERE")
                                      : (sim.score[0] > sim.score[1] ? QStringLiteral("KIRMIZI KAZANDI")
                                                                     : QStringLiteral("MAVİ KAZANDI")));
        recolor(parts.event_title, AppStyle::GOLD);
        parts.event_detail->setText(score);
    } else if (k > 0) {
        parts.event_title->setText(QStringLiteral("SANTRA · %1").arg(k));
        recolor(parts.event_title, AppStyle::GOLD);
        parts.event_detail->setText((sim.kickoff_team == 0 ? QStringLiteral("Kırmızı") : QStringLiteral("Mavi")) +
                                   QStringLiteral(" takımın santra süresi"));
    }
    // Handled last so that it replaces whatever was chosen above and reopens the panel if it was
    // hidden.
    if (phase == QLatin1String("replay")) {
        parts.event_panel->show();
        parts.event_title->setText(QStringLiteral("UZAK GOL · TEKRAR"));
        recolor(parts.event_title, AppStyle::GOLD);
        set_elided(parts.event_detail, scorer);
    }
}

// --- tutorial, rear view and voice icons ---

void HudOverlay::tutorial_controls(qint64 stage) {
    // These three stay hidden through all stages, and nothing here brings them back, so the method
    // suits only a guided match.
    parts.menu_button->hide();
    parts.reset_button->hide();
    parts.tools_button->hide();
    // Each control appears just for the stage that teaches it: the camera at 3, the settings at 4.
    // The numbers match the title table in tutorial_texts.
    parts.camera_button->setVisible(stage == 3);
    parts.settings_icon->setVisible(stage == 4);
    if (parts.guide_next) parts.guide_next->setVisible(stage == 5);
    if (parts.guide_panel) parts.guide_panel->show();
}

void HudOverlay::tutorial_texts(qint64 guide_stage, const QString &look_instruction) {
    if (!parts.guide_panel) return;
    static const char *const TITLES[] = {"HAREKET", "KAMERA", "PAS / ŞUT", "GÖRÜNÜM", "MAÇ AYARLARI", "REHBER TAMAM"};
    static const char *const DETAILS[] = {
        "Joystick ile 3 metre ilerle.", "", "Topa yaklaş ve Pas / Şut’a dokun.",
        "İşaretli düğmeyle saha ve oyuncu kamerası arasında geç.", "Dişli simgesine dokun ve maç ayarlarını incele.",
        "Rehberi tamamlayıp ana menüye dön."};
    // Keeps the index inside both tables: a stage of -1 shows the first page and 9 shows the last.
    const qint64 stage = std::clamp<qint64>(guide_stage, 0, 5);
    parts.guide_title->setText(QString::fromUtf8(TITLES[stage]));
    // On a desktop the camera turns with the mouse's right button, not with a drag on the free side.
    parts.guide_detail->setText(stage == 1 ? look_instruction : QString::fromUtf8(DETAILS[stage]));
}

// Visibility follows `enabled` alone, so an enabled panel at opacity 0 still counts as visible and
// frame_update keeps feeding it.
void HudOverlay::show_rear(bool enabled, double opacity) {
    if (!parts.rear_panel) return;
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(parts.rear_panel->graphicsEffect());
    // Created on first use and then reused. The panel owns its effect, and setting another one
    // would delete the first.
    if (fade == nullptr) {
        fade = new QGraphicsOpacityEffect(parts.rear_panel);
        parts.rear_panel->setGraphicsEffect(fade);
    }
    fade->setOpacity(std::clamp(opacity, 0.0, 1.0));
    parts.rear_panel->setVisible(enabled);
}

// `ready` decides whether the icons can be clicked, while the two flags decide how they look, so a
// disabled icon still shows its state.
void HudOverlay::voice_icons(bool microphone, bool listening, bool ready) {
    const auto look = [](QAbstractButton *icon, bool on) {
        icon->setIcon(tinted(icon->property("icon_path").toString(), on ? QColor(Qt::white) : VOICE_OFF));
    };
    parts.mic_icon->setEnabled(ready);
    parts.speaker_icon->setEnabled(ready);
    // The tooltip names what a click will do, not the current state: an open microphone offers to
    // close it.
    parts.mic_icon->setToolTip(microphone ? QStringLiteral("Mikrofonu kapat") : QStringLiteral("Mikrofonu aç"));
    parts.speaker_icon->setToolTip(listening ? QStringLiteral("Dinlemeyi kapat") : QStringLiteral("Dinlemeyi aç"));
    parts.mic_icon->setProperty("voice_on", microphone);
    parts.speaker_icon->setProperty("voice_on", listening);
    look(parts.mic_icon, microphone);
    look(parts.speaker_icon, listening);
}

// --- health panel ---

QString HudOverlay::health_amount(int value) {
    // A negative value stands for "not measured"; zero is a real reading and prints as "0 ms".
    return value < 0 ? QStringLiteral("Ölçülmedi") : QStringLiteral("%1 ms").arg(value);
}

void HudOverlay::health_texts(const HealthView &view, const QVariantMap &source, bool connected) {
    // The ping label is built together with the dialog's labels, so this check covers all the
    // parts used below.
    if (!parts.ping_label) return;
    // Without a connection the label falls back to the dash, whatever round trip was measured
    // last.
    const int ping = connected ? view.rtt_ms : -1;
    parts.ping_label->setText(ping >= 0 ? QStringLiteral("Ping %1 ms").arg(ping) : QStringLiteral("Ping —"));
    // Checked from the worst down: 100 and above is red, 61 to 99 yellow, 0 to 60 green, and an
    // unmeasured ping keeps the neutral note colour.
    const QColor ping_color = ping >= 100  ? QColor(0xff, 0x82, 0x91)
                              : ping > 60  ? QColor(0xf2, 0xce, 0x79)
                              : ping >= 0  ? QColor(0x82, 0xe6, 0xb0)
                                           : NOTE_COLOR;
    recolor(parts.ping_label, ping_color);
    // States other than normal, disconnected and stale are shown in gold.
    const QColor title_color = view.state == QLatin1String("normal") ? QColor(0x8f, 0xdf, 0xba)
                               : (view.state == QLatin1String("disconnected") || view.state == QLatin1String("stale"))
                                   ? QColor(0xff, 0x8b, 0x94)
                                   : AppStyle::GOLD;
    parts.health_title->setText(view.title);
    recolor(parts.health_title, title_color);
    // The single arg call fills all six places at once, so a percent sign inside the mode text is
    // not taken for another placeholder. When this device runs the match, the round trip and the
    // data age are replaced by words.
    parts.health_detail->setText(
        QStringLiteral("%1\nGidiş-dönüş: %2\nGecikme değişimi: %3\nSon oyun verisi: %4\nGörüntü: %5 FPS · En uzun kare: %6")
            .arg(source.value(QStringLiteral("mode")).toString(),
                 view.local_authority ? QStringLiteral("Bu cihaz yönetiyor") : health_amount(view.rtt_ms),
                 health_amount(view.variation_ms),
                 view.local_authority ? QStringLiteral("Yerel simülasyon")
                                      : health_amount(view.snapshot_age_ms),
                 view.fps < 0 ? QStringLiteral("—") : QString::number(view.fps),
                 health_amount(view.longest_frame_ms)));
    parts.health_hint->setText(view.hint);
}

void HudOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PainterCanvas canvas(painter);
    // Draws from the stored record alone. Qt paints child widgets after their parent, so the
    // buttons and panels end up above this picture.
    HudPainter::paint(canvas, shown);
}

}  // namespace kovrat
