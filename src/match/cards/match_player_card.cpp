/*
 * Builds one player's card once through configure, then keeps it fitting as its size changes.
 * configure fixes the side colour first, because the preview, the accent strip and the team line
 * are all painted from it, and stacks the parts in one column. The cleaned name is stored whole in
 * full_name, and _elide_name cuts the label from it again after each resize or font change.
 * set_compact works on the parts configure made, so it has to come later.
 */
#include "match/cards/match_player_card.h"

#include "core/base/display_name.h"
#include "core/catalog/cosmetic_catalog.h"
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/box_style.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/product_art.h"
#include "kit/ui/profile_avatars.h"
#include "kit/ui/profile_portrait.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kovrat {

namespace {

constexpr double FADE_SECONDS = 0.35;

}  // namespace

MatchPlayerCard::MatchPlayerCard(const RemoteMarket &market, QWidget *parent) : QFrame(parent), _market(market) {}

// Team 0 is red and any other number is blue. configure uses the same test for the team line, so
// the colour and the words agree.
QColor MatchPlayerCard::side_color(qint64 team) { return team == 0 ? RED_SIDE : BLUE_SIDE; }

QString MatchPlayerCard::shown_name(const QString &value) {
    // Line breaks become spaces before the cleaner trims and cuts, so a two-line name reads as one line.
    QString flat = value;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return DisplayName::clean(flat, NAME_CHARS);
}

void MatchPlayerCard::configure(const QString &player_name, const QString &skin, qint64 team, bool local,
                                const QString &frame) {
    // Set before _build_preview runs, which copies it into the preview's disc colour.
    side = side_color(team);
    local_player = local;
    setMinimumSize(120, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    WidgetLook::set_panel(this, BoutiqueStyle::plate(QColor(0x0a, 0x18, 0x24, 0xe8), local ? AppStyle::GOLD : side));

    column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("RosterColumn"));
    column->setSpacing(6);
    accent = new QWidget;
    accent->setFixedHeight(3);
    accent->setAutoFillBackground(true);
    accent->setStyleSheet(QStringLiteral("background: %1;").arg(BoxStyle::css_color(side)));
    UiTree::ignore_pointer(accent);
    column->addWidget(accent);
    _build_preview(skin, frame);

    full_name = shown_name(player_name);
    name = RoomScreen::text(full_name, nullptr, 22, Qt::white);
    name->setObjectName(QStringLiteral("RosterName"));
    name->setAlignment(Qt::AlignCenter);
    name->setToolTip(full_name);
    // Lets the column make the label narrower than its text. Without it a long name would hold the
    // card wide and there would be nothing to elide.
    name->setMinimumWidth(1);
    column->addWidget(name);
    team_label = RoomScreen::text(team == 0 ? QStringLiteral("KIRMIZI TAKIM") : QStringLiteral("MAVİ TAKIM"), nullptr,
                                  15, side);
    WidgetLook::set_text(team_label, side, 15, QString::fromLatin1(AppStyle::FONT));
    team_label->setObjectName(QStringLiteral("RosterTeam"));
    team_label->setAlignment(Qt::AlignCenter);
    column->addWidget(team_label);
    status = RoomScreen::text(local ? QStringLiteral("SEN  ·  HAZIR") : QStringLiteral("HAZIR  •"), nullptr, 15,
                              local ? AppStyle::GOLD : OTHERS_READY);
    status->setObjectName(QStringLiteral("RosterStatus"));
    status->setAlignment(Qt::AlignCenter);
    column->addWidget(status);
    _elide_name();
    UiMotion::fade_in(this, FADE_SECONDS);
}

// A frame id found in FRAME_IDS gives a framed portrait, and any other value, the empty default
// included, gives plain disc art. The portrait keeps the raw skin id when that names a valid
// avatar and otherwise falls back to the catalog's disc.
void MatchPlayerCard::_build_preview(const QString &skin, const QString &frame) {
    const QString disc = CosmeticCatalog(_market).disk(skin);
    if (ProfilePortrait::FRAME_IDS.contains(frame)) {
        auto *portrait = new ProfilePortrait(_market);
        portrait->set_frame_id(frame);
        portrait->integrated = true;
        portrait->disk_skin = ProfileAvatars::valid(skin) ? skin : disc;
        disk = portrait;
    } else {
        auto *art = new ProductArt(_market);
        art->disk_skin = disc;
        disk = art;
    }
    disk->setObjectName(QStringLiteral("RosterDisk"));
    disk->disk_color = side;
    disk->setMinimumSize(80, 100);
    disk->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stretch of 1 gives the preview the height that the text lines leave over.
    column->addWidget(disk, 1);
}

void MatchPlayerCard::set_compact(bool dense) {
    // Before configure there is no column and there are no labels to restyle, so the call does
    // nothing.
    if (!column) {
        return;
    }
    setMinimumHeight(dense ? 108 : 140);
    column->setSpacing(4);
    disk->setMinimumHeight(dense ? 49 : 65);
    WidgetLook::set_text(name, Qt::white, 18);
    WidgetLook::set_text(team_label, side, 13, QString::fromLatin1(AppStyle::FONT));
    // The status colour is read back from the label, because configure chose gold or OTHERS_READY
    // by whether the player is local.
    WidgetLook::set_text(status, WidgetLook::text_color(status), 13);
    if (dense) {
        team_label->hide();
        // Starts from the card's present panel style, so the edge colour stays and just the top
        // and bottom margins change.
        BoxStyle plate = BoxStyle::of(this, QStringLiteral("panel"));
        plate.content_margins.setTop(5);
        plate.content_margins.setBottom(5);
        WidgetLook::set_panel(this, plate);
    }
    // The smaller font changes how much of the name fits, so it is measured again here.
    _elide_name();
}

void MatchPlayerCard::_elide_name() {
    if (!name) {
        return;
    }
    const int room = std::max(1, name->width());
    // Cuts from full_name, not from the label's present text, so a card that grows gets its
    // letters back.
    name->setText(name->fontMetrics().elidedText(full_name, Qt::ElideRight, room));
}

void MatchPlayerCard::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    _elide_name();
}

void MatchPlayerCard::paintEvent(QPaintEvent *event) {
    // The card's picture covers it, keeping its aspect; the plate's edge is drawn over it by the style.
    if (art.size() != size()) {
        const QImage source = PackagedImage::load(QString::fromLatin1(BACKGROUND_ART));
        // Expanding fills both directions and lets one overflow: a 3:4 picture on a 120 x 200 card
        // becomes 150 x 200. A picture that fails to load leaves a null image, and the card shows
        // its plate alone.
        art = source.isNull() ? QImage()
                              : source.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    }
    if (!art.isNull()) {
        // The painter lives in this block so that it has ended before QFrame::paintEvent paints on
        // the same widget.
        QPainter painter(this);
        // Half of the overflow falls outside each edge: at 150 wide on a 120 wide card, x is -15.
        painter.drawImage(QPointF((width() - art.width()) / 2.0, (height() - art.height()) / 2.0), art);
    }
    QFrame::paintEvent(event);
}

}  // namespace kovrat
