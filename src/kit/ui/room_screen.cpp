/*
 * Builds the common frame of the room pages and offers factories for what goes inside. configure()
 * creates a backdrop and, above it, a margin holding a column: header, subtitle, divider,
 * scrolling page, status line and action row. Pages then fill the page and footer members, using
 * text(), section(), foldout() and field_preview(). The badge with the match format needs the
 * header, so it can be added after configure() at the earliest.
 */
#include "kit/ui/room_screen.h"

#include "core/catalog/color_hex.h"
#include "core/sim/game_config.h"
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/matchmaking_backdrop.h"
#include "kit/ui/safe_margin.h"
#include "kit/ui/touch_scroll.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace kovrat {
namespace {

QColor hex(const char *text) {
    return ColorHex::color(QString::fromLatin1(text));
}

// A foldout's caption is its title plus one of these marks.
const QString FOLD_CLOSED = QStringLiteral("   +");
const QString FOLD_OPEN = QStringLiteral("   −");

}  // namespace

RoomScreen::RoomScreen(QWidget *parent) : QWidget(parent) {}

// Call this once per screen: each call creates a new set of widgets and points the members at
// them. match_presentation must be set beforehand, as both the backdrop and the header read it.
void RoomScreen::configure(const QString &title, const QString &subtitle, std::function<void()> back) {
    if (parentWidget() != nullptr) {
        UiTree::fill_parent(this);
    }
    BoutiqueStyle::make_theme()->apply(this);
    // Qt stacks later siblings on top, so the backdrop has to exist before the margin that carries
    // the content.
    _build_backdrop();
    margin = new SafeMargin(this);
    margin->setObjectName(QStringLiteral("RoomSafeMargin"));
    UiTree::fill_parent(margin);
    margin->set_base(24);
    shell = new QWidget;
    shell->setObjectName(QStringLiteral("RoomShell"));
    auto *column = new QVBoxLayout(shell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    margin->content_layout()->addWidget(shell);
    // The header and body builders both append to the shell's column, so their call order is the
    // order on screen, and the shell must have its layout by now.
    _build_header(title, std::move(back));
    _build_body(subtitle);
    // body_scroll is created in _build_body(), so it can be handed over only after that.
    margin->keyboard_scroll = body_scroll;
    // A child added to a parent that is already visible stays hidden until shown, which is why
    // this call is explicit.
    margin->show();
}

void RoomScreen::_build_backdrop() {
    if (match_presentation) {
        auto *backdrop = new MatchmakingBackdrop(this);
        backdrop->setObjectName(QStringLiteral("BoutiqueBackdrop"));
        backdrop->shade = hex("050c17db");
        // The backdrop is held still here, behind a page meant for reading and input.
        backdrop->set_animated(false);
        UiTree::fill_parent(backdrop);
        backdrop->show();
    } else {
        BoutiqueStyle::background(this);
    }
}

void RoomScreen::_build_header(const QString &title, std::function<void()> back) {
    header = new QWidget;
    header->setObjectName(QStringLiteral("RoomHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    auto *back_button = new QPushButton(BACK_CAPTION);
    back_button->setObjectName(QStringLiteral("RoomBack"));
    BoutiqueStyle::apply(back_button);
    back_button->setMinimumSize(100, 52);
    // Without a handler the button still appears but does nothing. The screen is the connection's
    // context, so the handler is no longer called once the screen is destroyed.
    if (back) {
        connect(back_button, &QPushButton::clicked, this, [back] { back(); });
    }
    row->addWidget(back_button, 0, Qt::AlignVCenter);
    auto *titles = new QWidget;
    titles->setObjectName(QStringLiteral("RoomTitles"));
    auto *title_column = new QVBoxLayout(titles);
    title_column->setContentsMargins(0, 0, 0, 0);
    title_column->setSpacing(0);
    QLabel *brand_line = BoutiqueStyle::label(
        match_presentation ? QStringLiteral("KOVRAT") : QStringLiteral("K O V R A T   /   K U L Ü P"), titles, 11,
        BoutiqueStyle::CYAN);
    brand_line->setObjectName(QStringLiteral("RoomBrand"));
    heading = BoutiqueStyle::label(title, titles, 32, BoutiqueStyle::TEXT);
    heading->setObjectName(QStringLiteral("RoomHeading"));
    // The titles take the spare width, which pushes whatever is added after them to the right
    // edge.
    row->addWidget(titles, 1, Qt::AlignVCenter);
    AppStyle::brand(header, 110);
    qobject_cast<QVBoxLayout *>(shell->layout())->addWidget(header);
}

void RoomScreen::_build_body(const QString &subtitle) {
    auto *column = qobject_cast<QVBoxLayout *>(shell->layout());
    subtitle_label = text(subtitle, shell, 16, MUTED);
    subtitle_label->setObjectName(QStringLiteral("RoomSubtitle"));
    subtitle_label->setWordWrap(true);
    // A hidden label takes no room in the layout, so a page without a subtitle has no empty line.
    subtitle_label->setVisible(!subtitle.isEmpty());
    auto *divider = new QWidget;
    divider->setObjectName(QStringLiteral("RoomDivider"));
    WidgetLook::set_panel(divider, AppStyle::track(hex("71848b70"), 1));
    divider->setFixedHeight(2);
    column->addWidget(divider);
    body_scroll = new TouchScroll;
    body_scroll->setObjectName(QStringLiteral("RoomBodyScroll"));
    // The scroll area, its viewport and the page could each paint a background of their own; all
    // three are cleared so the backdrop shows through.
    body_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    page = new QWidget;
    page->setObjectName(QStringLiteral("RoomPage"));
    page->setAttribute(Qt::WA_TranslucentBackground, true);
    page->setStyleSheet(WidgetLook::selector(page) + QStringLiteral(" { background: transparent; }"));
    auto *page_column = new QVBoxLayout(page);
    page_column->setContentsMargins(0, 0, 0, 0);
    page_column->setSpacing(14);
    // Top alignment keeps a short page at its natural height instead of spreading its sections
    // over the free space.
    page_column->setAlignment(Qt::AlignTop);
    body_scroll->setWidget(page);
    body_scroll->viewport()->setAutoFillBackground(false);
    // The stretch gives the spare height to the scrolling part, so the status line and the actions
    // stay at the bottom.
    column->addWidget(body_scroll, 1);
    status = text(QString(), shell, 16, hex("f4bd83"));
    status->setObjectName(QStringLiteral("RoomStatus"));
    status->setWordWrap(true);
    // The reserved height keeps the layout from jumping when a short message appears or is
    // cleared.
    status->setMinimumHeight(24);
    footer = new QWidget;
    footer->setObjectName(QStringLiteral("RoomActions"));
    auto *actions = new QHBoxLayout(footer);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(12);
    column->addWidget(footer);
}

// The first call after configure() builds the badge and later calls change its text. Before
// configure() there is no header, so the call does nothing and the size is not remembered.
void RoomScreen::set_match_format(int team_size) {
    if (format_label == nullptr && header != nullptr) {
        auto *badge = new QWidget;
        badge->setObjectName(QStringLiteral("MatchLobbyFormatBadge"));
        const BoxStyle plate = BoutiqueStyle::plate(hex("132838"), BoutiqueStyle::GOLD);
        WidgetLook::set_panel(badge, plate);
        auto *inner = new QHBoxLayout(badge);
        inner->setContentsMargins(plate.content_margins);
        format_label = BoutiqueStyle::label(QString(), badge, 26, BoutiqueStyle::GOLD);
        format_label->setObjectName(QStringLiteral("MatchLobbyFormat"));
        format_label->setAlignment(Qt::AlignCenter);
        auto *row = qobject_cast<QHBoxLayout *>(header->layout());
        QWidget *logo = header->findChild<QWidget *>(QStringLiteral("BrandPlate"), Qt::FindDirectChildrenOnly);
        // The badge goes just before the logo plate, or at the end of the row if the header has no
        // direct child of that name.
        const int at = logo != nullptr ? row->indexOf(logo) : row->count();
        row->insertWidget(at, badge, 0, Qt::AlignVCenter);
    }
    if (format_label != nullptr) {
        // One arg() replaces both %1 marks, so 3 gives "3v3".
        format_label->setText(QStringLiteral("%1v%1").arg(team_size));
    }
}

QLabel *RoomScreen::text(const QString &value, QWidget *parent, int font_size, const QColor &color) {
    auto *label = new QLabel(value);
    // Plain text shows values literally; otherwise QLabel could take a value containing tags for
    // rich text.
    label->setTextFormat(Qt::PlainText);
    UiTree::ignore_pointer(label);
    WidgetLook::set_text(label, color, font_size,
                         font_size >= DISPLAY_FONT_FROM ? QString::fromLatin1(AppStyle::FONT) : QString());
    UiTree::add(parent, label);
    return label;
}

// Returns the inner column, not the panel, so widgets the caller adds land below the title and its
// rule, inside the plate's margins.
QWidget *RoomScreen::section(QWidget *parent, const QString &title, const QColor &accent) {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("RoomSection"));
    const BoxStyle plate = BoutiqueStyle::plate(hex("0b1b26e8"), accent);
    WidgetLook::set_panel(panel, plate);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(plate.content_margins);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("RoomSectionColumn"));
    auto *inner = new QVBoxLayout(column);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(12);
    outer->addWidget(column);
    // The default accent (given or passed) keeps a gold title; any other accent colours it.
    QLabel *heading = text(title, column, 20, accent.rgba() == SECTION_ACCENT.rgba() ? BoutiqueStyle::GOLD : accent);
    heading->setObjectName(QStringLiteral("RoomSectionTitle"));
    BoutiqueStyle::rule(column);
    UiTree::add(parent, panel);
    return column;
}

// Returns the content widget, which starts hidden; the caller fills it, and the toggle shows or
// hides it as a whole.
QWidget *RoomScreen::foldout(QWidget *parent, const QString &title) {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("RoomFoldout"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toggle = new QPushButton(title + FOLD_CLOSED);
    toggle->setObjectName(QStringLiteral("RoomFoldoutToggle"));
    BoutiqueStyle::apply(toggle);
    toggle->setMinimumHeight(48);
    // The rule is appended because setStyleSheet replaces the whole sheet and would drop the look
    // applied just before.
    toggle->setStyleSheet(toggle->styleSheet() + WidgetLook::selector(toggle) + QStringLiteral(" { text-align: left; }"));
    layout->addWidget(toggle);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("RoomFoldoutContent"));
    auto *content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(0, 0, 0, 0);
    content_layout->setSpacing(10);
    content->setVisible(false);
    layout->addWidget(content);
    // With content as context, the connection ends when either the toggle or the content is
    // destroyed, so the captured pointers are not used after that. The title is captured by value
    // because it outlives this call.
    QObject::connect(toggle, &QPushButton::clicked, content, [toggle, content, title] {
        // isVisibleTo(parent) tells whether the content itself is unfolded. isVisible() would also
        // be false while the screen around it is hidden, and a closing click would then open it.
        const bool open = !content->isVisibleTo(content->parentWidget());
        content->setVisible(open);
        toggle->setText(title + (open ? FOLD_OPEN : FOLD_CLOSED));
    });
    UiTree::add(parent, box);
    return content;
}

// The callables go straight to the preview, which calls them while painting; the caller keeps the
// returned pointer to request a redraw when a setting changes.
RoomFieldPreview *RoomScreen::field_preview(const RemoteMarket &market, QWidget *parent,
                                            RoomFieldPreview::Dimensions dimensions, RoomFieldPreview::Text arena,
                                            RoomFieldPreview::Text gameplay, RoomFieldPreview::Number goal_width) {
    auto *preview = new RoomFieldPreview(market, std::move(dimensions), std::move(arena), std::move(gameplay),
                                         std::move(goal_width));
    UiTree::add(parent, preview);
    return preview;
}

// Goal width in field units for a preview that has no width source of its own. Modes not named
// here, including unknown ones, get the standard width.
double RoomScreen::preview_goal_width(const QString &mode) {
    if (mode == QLatin1String("sniper")) {
        return GameConfig::SNIPER_GOAL_WIDTH;
    }
    if (mode == QLatin1String("futsal")) {
        return GameConfig::FUTSAL_GOAL_WIDTH;
    }
    if (mode == QLatin1String("arena")) {
        return 4.0;
    }
    return GameConfig::GOAL_WIDTH;
}

// Outlines the pitch clockwise on screen as four quarter arcs; the straight sides come from
// joining the end of one arc to the start of the next. The radius should be at most half the
// shorter side, or the arcs would overlap.
QList<QPointF> RoomScreen::pitch_edge(const QRectF &field, double radius) {
    const QPointF corners[4] = {
        QPointF(field.right() - radius, field.top() + radius), QPointF(field.right() - radius, field.bottom() - radius),
        QPointF(field.left() + radius, field.bottom() - radius), QPointF(field.left() + radius, field.top() + radius)};
    QList<QPointF> points;
    // Four corners of nine points each, plus the closing point.
    points.reserve(37);
    for (int corner = 0; corner < 4; ++corner) {
        for (int step = 0; step <= 8; ++step) {
            // Corner 0, the top right, sweeps from -90 to 0 degrees, and each later corner starts
            // 90 degrees further on. For a 100 by 50 field at the origin with radius 10, it runs
            // from (90, 0) to (100, 10), and corner 1 begins at (100, 40).
            const double angle = (corner - 1 + step / 8.0) * std::numbers::pi / 2.0;
            points.append(corners[corner] + QPointF(std::cos(angle), std::sin(angle)) * radius);
        }
    }
    // Repeating the first point closes the outline along the top side, so it can be stroked as an
    // open polyline.
    points.append(points.first());
    return points;
}

}  // namespace kovrat
