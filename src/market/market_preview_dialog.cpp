/*
 * Shows one product large in a modal window, either staged in effect_preview or as flat art in
 * skin_preview. The constructor builds both views in the same place, and open_preview loads the
 * product into both, sizes the window and leaves one view visible. The buttons change the pause
 * state, orbit or magnification kept here and pass the result on to the showroom. Hiding the
 * window stops the showroom's work, and both showing and hiding are announced through
 * visibility_changed.
 */
#include "market/market_preview_dialog.h"

#include "engine/scene/viewport3d.h"
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/product_art.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/widget_look.h"
#include "market/cosmetic_showcase.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovrat {

MarketPreviewDialog::MarketPreviewDialog(const RemoteMarket &market, QWidget *parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("ÜRÜN ÖNİZLEMESİ"));
    setModal(true);
    setSizeGripEnabled(false);
    BoutiqueStyle::make_theme()->apply(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("PreviewFrame"));
    // The id selector limits the sheet to the frame, so the border and background do not spread to
    // the widgets inside it.
    frame->setStyleSheet(QStringLiteral("#PreviewFrame { background:#0a1824; border:1px solid #2a3f4f; "
                                        "border-top:4px solid %1; }")
                             .arg(BoutiqueStyle::GOLD.name()));
    outer->addWidget(frame);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 14, 20, 18);
    column->setSpacing(10);

    auto *trail = new QLabel(QStringLiteral("MARKET  /  ÜRÜN ÖNİZLEMESİ"));
    trail->setObjectName(QStringLiteral("PreviewTrail"));
    trail->setTextFormat(Qt::PlainText);
    WidgetLook::set_text(trail, BoutiqueStyle::GOLD, 14);
    column->addWidget(trail);

    auto *header = new QHBoxLayout;
    title = new QLabel;
    title->setObjectName(QStringLiteral("PreviewHeading"));
    title->setTextFormat(Qt::PlainText);
    // A minimum of one pixel lets the layout shrink the label below its text, so a long heading is
    // cut by _elide_heading instead of demanding more width than the window has.
    title->setMinimumWidth(1);
    WidgetLook::set_text(title, BoutiqueStyle::TEXT, 32, QString::fromLatin1(AppStyle::FONT));
    header->addWidget(title, 1);
    auto *close = new QPushButton;
    close->setObjectName(QStringLiteral("CloseMarketPreview"));
    close->setFixedSize(56, 56);
    close->setIcon(QIcon(QPixmap::fromImage(PackagedImage::load(QString::fromLatin1(AppStyle::COMPACT_CLOSE), QSize(36, 36)))));
    close->setIconSize(QSize(36, 36));
    close->setAccessibleName(QStringLiteral("Kapat"));
    close->setToolTip(QStringLiteral("Ürün incelemesini kapat"));
    BoutiqueStyle::apply(close, false, true);
    // The window has no system frame, so it brings its own close button. It only hides the dialog,
    // which can then be opened again with another product.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(BoutiqueStyle::rule(frame));

    auto *stage = new QWidget;
    stage->setObjectName(QStringLiteral("PreviewStage"));
    stage->setMinimumHeight(180);
    // Both views share cell 0, 0 of the grid. Exactly one is meant to be visible at a time, and
    // open_preview makes that choice.
    auto *stack = new QGridLayout(stage);
    stack->setContentsMargins(0, 0, 0, 0);
    skin_preview = new ProductArt(market);
    skin_preview->setObjectName(QStringLiteral("LargeSkinPreview"));
    skin_preview->hero = true;
    skin_preview->setMinimumHeight(180);
    stack->addWidget(skin_preview, 0, 0);
    effect_preview = new CosmeticShowcase(market);
    effect_preview->setObjectName(QStringLiteral("LargeEffectPreview"));
    effect_preview->setMinimumHeight(180);
    effect_preview->hide();
    stack->addWidget(effect_preview, 0, 0);
    column->addWidget(stage, 1);

    controls = new QWidget;
    controls->setObjectName(QStringLiteral("PreviewControls"));
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QPushButton *replay = _preview_action(QStringLiteral("PreviewReplay"), QStringLiteral("YENİDEN OYNAT"));
    connect(replay, &QPushButton::clicked, this, &MarketPreviewDialog::restart);
    pause_button = _preview_action(QStringLiteral("PreviewPause"), QStringLiteral("DURAKLAT"));
    connect(pause_button, &QPushButton::clicked, this, [this] { set_paused(!pause_state); });
    QPushButton *turn = _preview_action(QStringLiteral("PreviewAngle"), QStringLiteral("AÇIYI DEĞİŞTİR"));
    connect(turn, &QPushButton::clicked, this, &MarketPreviewDialog::_turn);
    zoom_button = _preview_action(QStringLiteral("PreviewZoom"), QStringLiteral("YAKINLAŞTIR"));
    connect(zoom_button, &QPushButton::clicked, this, &MarketPreviewDialog::_toggle_zoom);
    for (QPushButton *button : {replay, pause_button, turn, zoom_button}) row->addWidget(button, 1);
    column->addWidget(controls);
    hide();
}

// The button has no parent yet; it gets one when the constructor adds it to the row of controls.
QPushButton *MarketPreviewDialog::_preview_action(const QString &name, const QString &text) {
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumHeight(44);
    BoutiqueStyle::apply(button);
    return button;
}

// A 1280 x 720 window gives the full 1100 x 620, while 800 x 600 gives 736 x 536. A window smaller
// than the margin gives 0, not a negative size.
QSize MarketPreviewDialog::fitted(QSize window) {
    return QSize(std::max(0, std::min(MAX_WIDTH, window.width() - WINDOW_MARGIN)),
                 std::max(0, std::min(MAX_HEIGHT, window.height() - WINDOW_MARGIN)));
}

// Each opening starts from the first angle and normal zoom, whatever the last product was left at.
// The product's identity is stored before show(), because showEvent emits visibility_changed from
// inside that call and a listener may ask for kind() or item_id().
void MarketPreviewDialog::open_preview(const QString &value, const QString &id, const QString &disk,
                                       const QString &ball, const QString &label) {
    category = value;
    item = id;
    full_heading = label;
    orbit = 0.0;
    magnification = 1.0;
    zoom_button->setText(QStringLiteral("YAKINLAŞTIR"));

    // Disks and balls replace one of the two equipped skins in the flat art. Any other category
    // keeps both equipped skins and is passed as a style instead.
    const bool plain = category == u"disk" || category == u"ball";
    skin_preview->is_ball = category == u"ball";
    skin_preview->disk_skin = category == u"disk" ? id : disk;
    skin_preview->ball_skin = category == u"ball" ? id : ball;
    skin_preview->style_category = plain ? QString() : category;
    skin_preview->style_id = id;
    skin_preview->animated = false;
    skin_preview->update();

    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent the margin is added here and taken off again by fitted, which yields
    // exactly the maximum size.
    const QSize window = owner ? owner->size() : QSize(MAX_WIDTH + WINDOW_MARGIN, MAX_HEIGHT + WINDOW_MARGIN);
    const QSize size = fitted(window);
    setFixedSize(size);
    if (owner) {
        // The centre is converted to global coordinates because a dialog is placed on the screen,
        // not inside its parent.
        const QPoint centre = owner->mapToGlobal(QPoint(owner->width() / 2, owner->height() / 2));
        move(centre - QPoint(size.width() / 2, size.height() / 2));
    }
    show();
    raise();
    // The label has its real width only after the window has been laid out. The call is needed
    // here because reopening at the same size brings no resizeEvent, although the heading may be
    // new.
    _elide_heading();

    effect_preview->choose(category, id, false);
    effect_preview->set_view(0.0, 1.0);
    // Only the categories in KINDS can be staged. The others show the flat art and lose the
    // buttons, which act on the showroom alone.
    const bool staged = CosmeticShowcase::KINDS.contains(category);
    skin_preview->setVisible(!staged);
    controls->setVisible(staged);
    // With reduced motion the preview opens paused, and the user can still start it with the pause
    // button or replay.
    set_paused(UiMotion::reduced);
}

// Choosing the same product again starts it over. The angle and zoom are passed in again so that a
// replay keeps the user's view, and playback starts even if reduced motion had opened it paused.
void MarketPreviewDialog::restart() {
    effect_preview->choose(category, item, false);
    effect_preview->set_view(orbit, magnification);
    set_paused(false);
}

// The button names what the next press will do, so it offers to continue while paused. The state,
// the label and the showroom change together here, which is why callers should not set pause_state
// directly.
void MarketPreviewDialog::set_paused(bool value) {
    pause_state = value;
    pause_button->setText(value ? QStringLiteral("DEVAM ET") : QStringLiteral("DURAKLAT"));
    effect_preview->pause_preview(value);
}

void MarketPreviewDialog::_turn() {
    const double turn = 2.0 * std::numbers::pi;
    // Each press adds 45 degrees, and fmod keeps the angle below a full turn.
    orbit = std::fmod(orbit + std::numbers::pi / 4.0, turn);
    // Eight quarter-turns come back to exactly the first angle instead of a rounding short of 2π.
    if (orbit < 1e-9 || turn - orbit < 1e-9) orbit = 0.0;
    effect_preview->set_view(orbit, magnification);
}

// Toggles between 1.0 and ZOOMED. set_view takes angle and zoom together, so the unchanged orbit
// is sent along.
void MarketPreviewDialog::_toggle_zoom() {
    magnification = magnification > 1.0 ? 1.0 : ZOOMED;
    zoom_button->setText(magnification > 1.0 ? QStringLiteral("UZAKLAŞTIR") : QStringLiteral("YAKINLAŞTIR"));
    effect_preview->set_view(orbit, magnification);
}

// The cut is made from full_heading and not from the text on the label, so the heading grows back
// when the window widens. The tooltip carries the whole text.
void MarketPreviewDialog::_elide_heading() {
    title->setText(title->fontMetrics().elidedText(full_heading, Qt::ElideRight, std::max(1, title->width())));
    title->setToolTip(full_heading);
}

void MarketPreviewDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    emit visibility_changed(true);
}

// Every way of hiding the dialog ends here, Escape as well as the close button, so the showroom is
// stopped in this one place. Listeners are told last, once it has stopped.
void MarketPreviewDialog::hideEvent(QHideEvent *event) {
    QDialog::hideEvent(event);
    effect_preview->set_animating(false);
    effect_preview->viewport()->set_update_mode(Viewport3D::Update::DISABLED);
    emit visibility_changed(false);
}

void MarketPreviewDialog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    _elide_heading();
}

}  // namespace kovrat
