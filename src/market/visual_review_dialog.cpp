/*
 * Builds a one-time confirmation window in steps: the constructor lays out the title bar, an empty
 * `body` column and the button row, and the later calls append rows to `body`. Payment state lives
 * in `payment_currency`, `quantity`, `prices` and `balances`; each click on a currency or stepper
 * button changes one of them and then runs `_refresh`, which rewrites the labels and decides
 * whether confirming is possible. `show_review` measures the finished layout, so rows have to be
 * added before it. Every way out goes through hiding, and `hideEvent` then removes the dimmed
 * backdrop and schedules the deletion.
 */
#include "market/visual_review_dialog.h"

#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/currency_ui.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace kovrat {

namespace {

// A picture fitted into its rectangle, aspect kept, centred.
class FittedPicture : public QWidget {
public:
    // Takes an already tinted picture; a null one is accepted and paints nothing.
    explicit FittedPicture(const QImage &picture) : image(picture) {}

protected:
    void paintEvent(QPaintEvent *) override {
        if (image.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The largest size of the same aspect that fits, enlarging small pictures too. A 400 x 200
        // picture in a 194 x 132 widget becomes 194 x 97 and is drawn 17 pixels down.
        const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image);
    }

private:
    QImage image;
};

// Reads an amount as a whole number, cutting the fraction: 12.9 gives 12 and 0.5 gives 0. A
// missing key, text that is no number, NaN or infinity also give 0, which callers treat as "not
// offered" for a price and as an empty purse for a balance.
qint64 whole(const QVariantMap &map, const char *key) {
    bool ok = false;
    const double value = map.value(QString::fromLatin1(key)).toDouble(&ok);
    // The finite check has to come before the cast, since converting NaN or infinity to an integer
    // is undefined.
    return ok && std::isfinite(value) ? qint64(value) : 0;
}

}  // namespace

// The confirm button has no label and the title no text until `configure` runs. Widgets are
// created without a parent here; they get one when their layout is installed in the dialog's own
// layout.
VisualReviewDialog::VisualReviewDialog(QWidget *parent) : QDialog(parent) {
    setModal(true);
    setSizeGripEnabled(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 0, 18, 18);
    auto *bar = new QHBoxLayout;
    title = new QLabel;
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("ReviewTitle"));
    WidgetLook::set_text(title, AppStyle::GOLD, 24, QString::fromLatin1(AppStyle::FONT));
    bar->addWidget(title, 1);
    auto *close = new QPushButton;
    close->setObjectName(QStringLiteral("ReviewClose"));
    close->setFixedSize(48, 48);
    close->setIcon(QIcon(QPixmap::fromImage(PackagedImage::load(QString::fromLatin1(AppStyle::COMPACT_CLOSE), QSize(32, 32)))));
    close->setToolTip(QStringLiteral("Kapat"));
    // Closing is a plain hide, like cancelling, so neither emits `confirmed` and both end in
    // `hideEvent`.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    bar->addWidget(close);
    auto *title_bar = new QWidget;
    title_bar->setFixedHeight(64);
    title_bar->setLayout(bar);
    outer->addWidget(title_bar);
    body = new QVBoxLayout;
    body->setSpacing(12);
    // The stretch gives spare height to the body, so the title bar and the buttons keep theirs.
    outer->addLayout(body, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel = new QPushButton(QStringLiteral("VAZGEÇ"));
    cancel->setObjectName(QStringLiteral("ReviewCancel"));
    confirm = new QPushButton;
    confirm->setObjectName(QStringLiteral("ReviewConfirm"));
    for (QPushButton *button : {cancel, confirm}) {
        button->setMinimumSize(160, 48);
        buttons->addWidget(button);
    }
    BoutiqueStyle::apply(confirm, true);
    BoutiqueStyle::apply(cancel);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    connect(confirm, &QPushButton::clicked, this, [this] {
        // Emitted before hiding, so directly connected slots read `payment_currency` and
        // `quantity` from a live dialog. The flag is tested afterwards, which lets such a slot
        // still change it.
        emit confirmed();
        if (hide_on_confirm) hide();
    });
}

// The backdrop is a child of the host, not of this dialog, so it would outlive the dialog if it
// were not deleted here. The QPointer is null when the host has already destroyed it, which
// prevents a second delete.
VisualReviewDialog::~VisualReviewDialog() {
    if (backdrop) delete backdrop.data();
}

void VisualReviewDialog::configure(const QString &heading, const QString &action_label) {
    setWindowTitle(heading);
    title->setText(heading);
    confirm->setText(action_label);
    WidgetLook::set_panel(this, AppStyle::box(QColor(0x0a, 0x18, 0x24), AppStyle::GOLD));
}

QString VisualReviewDialog::heading() const { return title->text(); }

QWidget *VisualReviewDialog::texture_art(const QImage &texture, const QColor &tint) {
    // Premultiplied ARGB gives the copy an alpha channel to composite on, whatever format the
    // texture had. A null texture stays null and skips the painting below.
    QImage tinted = texture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Multiplying by white changes nothing, so the default tint skips both passes.
    if (!tinted.isNull() && tint != QColor(Qt::white)) {
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(tinted.rect(), tint);
        // Multiplying with an opaque tint also fills the transparent pixels with that tint.
        // Keeping the result only where the texture has alpha cuts the shape out again: a pixel of
        // alpha 0 turns to solid tint in the first pass and back to clear in this one.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, texture);
    }
    auto *art = new FittedPicture(tinted);
    UiTree::ignore_pointer(art);
    return art;
}

// Appends the product row to `body` and creates the labels that `show_cost` fills, so it has to
// run before that call. The art widget is taken over by the plate's layout; with a null one the
// plate stays empty but keeps its size.
void VisualReviewDialog::show_product(QWidget *art, const QString &product_name, const QString &stock) {
    auto *row = new QHBoxLayout;
    row->setSpacing(18);
    auto *plate = new QWidget;
    plate->setObjectName(QStringLiteral("ReviewPlate"));
    // With the margins of 6 on each side this leaves the art at least 194 x 132.
    plate->setMinimumSize(206, 144);
    WidgetLook::set_panel(plate, BoutiqueStyle::plate());
    auto *stack = new QGridLayout(plate);
    stack->setContentsMargins(6, 6, 6, 6);
    if (art) {
        art->setObjectName(QStringLiteral("ReviewProductArt"));
        stack->addWidget(art, 0, 0);
    }
    if (!stock.isEmpty()) {
        auto *tag = new QLabel(stock);
        tag->setObjectName(QStringLiteral("ReviewStock"));
        tag->setTextFormat(Qt::PlainText);
        WidgetLook::set_text(tag, BoutiqueStyle::INK, 16, QString(),
                             QStringLiteral("background:%1; padding:2px 6px;").arg(BoutiqueStyle::GOLD.name()));
        // Same grid cell as the art, so the tag overlaps its lower right corner. It is added after
        // the art and therefore lies on top.
        stack->addWidget(tag, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    }
    row->addWidget(plate);
    auto *text = new QVBoxLayout;
    text->setSpacing(9);
    text->addStretch(1);
    auto *name = new QLabel(product_name);
    name->setObjectName(QStringLiteral("ReviewProductName"));
    // Plain text shows a name containing markup characters literally instead of letting the label
    // interpret them.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    WidgetLook::set_text(name, BoutiqueStyle::TEXT, 30, QString::fromLatin1(AppStyle::FONT));
    text->addWidget(name);
    price_plate = new QWidget;
    price_plate->setObjectName(QStringLiteral("ReviewPricePlate"));
    WidgetLook::set_panel(price_plate, BoutiqueStyle::plate());
    auto *price_row = new QHBoxLayout(price_plate);
    cost_icon = new QLabel;
    cost_icon->setObjectName(QStringLiteral("ReviewCostIcon"));
    // Stays hidden until `show_cost` brings a picture, so a cost without an icon leaves no gap
    // before the text.
    cost_icon->hide();
    price_row->addWidget(cost_icon);
    cost = new QLabel;
    cost->setObjectName(QStringLiteral("ReviewCost"));
    cost->setTextFormat(Qt::PlainText);
    WidgetLook::set_text(cost, AppStyle::GOLD, 20, QString::fromLatin1(AppStyle::FONT));
    price_row->addWidget(cost, 1);
    text->addWidget(price_plate);
    text->addStretch(1);
    row->addLayout(text, 1);
    body->addLayout(row);
}

void VisualReviewDialog::show_cost(const QString &value, const QImage &icon) {
    // Both cost labels are created together in `show_product`; before that there is nothing to
    // fill.
    if (!cost) return;
    cost->setText(value);
    cost_icon->setVisible(!icon.isNull());
    if (!icon.isNull()) cost_icon->setPixmap(QPixmap::fromImage(icon.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Replaces the fixed cost line with currency buttons, a stepper and the balance, then runs
// `_refresh` to fill them. Each call appends new rows to `body`, so it is meant to be called once
// per dialog, after `show_product`.
void VisualReviewDialog::choose_payment(const QVariantMap &offered, const QVariantMap &held, const QString &preferred,
                                        int most) {
    prices = offered;
    balances = held;
    // A limit of 0 or less counts as 1, which keeps `quantity` within 1 to `maximum` from the
    // start.
    maximum = std::max(1, most);
    quantity = 1;
    // The currency buttons carry the prices themselves, so the fixed cost plate would only stand
    // empty.
    if (price_plate) price_plate->hide();
    auto *options = new QHBoxLayout;
    options->setSpacing(8);
    currencies = new QButtonGroup(this);
    currencies->setExclusive(true);
    const struct {
        const char *currency;
        const char *name;
        const char *icon;
    } kinds[] = {{"coins", "PayCoins", CurrencyUI::ICON}, {"hearts", "PayHearts", CurrencyUI::HEART}};
    QStringList shown;
    for (const auto &kind : kinds) {
        // A currency without a positive price gets no button; its member pointer stays null, which
        // `_refresh` checks for.
        if (whole(prices, kind.currency) <= 0) continue;
        auto *button = new QPushButton;
        button->setObjectName(QString::fromLatin1(kind.name));
        button->setCheckable(true);
        button->setMinimumHeight(48);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setIcon(QIcon(QPixmap::fromImage(PackagedImage::load(QString::fromLatin1(kind.icon), QSize(22, 22)))));
        button->setIconSize(QSize(22, 22));
        currencies->addButton(button);
        options->addWidget(button);
        const QString currency = QString::fromLatin1(kind.currency);
        connect(button, &QPushButton::clicked, this, [this, currency] {
            payment_currency = currency;
            _refresh();
        });
        (currency == u"coins" ? pay_coins : pay_hearts) = button;
        shown.append(currency);
    }
    body->addLayout(options);
    // The preferred currency counts only if it is offered, otherwise the first one shown wins,
    // coins before hearts. With prices of 0 coins and 5 hearts and coins preferred, hearts are
    // chosen. With nothing offered this is empty and confirming stays disabled.
    payment_currency = shown.contains(preferred) ? preferred : shown.value(0);
    auto *details = new QHBoxLayout;
    details->setSpacing(18);
    details->addStretch(1);
    // For a single item `less`, `amount` and `more` stay null, and `_refresh` uses `amount` as the
    // test for all three.
    if (maximum > 1) {
        less = new QPushButton(QStringLiteral("−"));
        less->setObjectName(QStringLiteral("CheckoutLess"));
        amount = new QLabel;
        amount->setObjectName(QStringLiteral("CheckoutQuantity"));
        amount->setAlignment(Qt::AlignCenter);
        amount->setMinimumWidth(96);
        amount->setFixedHeight(48);
        WidgetLook::set_text(amount, BoutiqueStyle::TEXT, 18);
        more = new QPushButton(QStringLiteral("+"));
        more->setObjectName(QStringLiteral("CheckoutMore"));
        for (QPushButton *button : {less, more}) {
            button->setFixedSize(56, 48);
            BoutiqueStyle::apply(button);
        }
        connect(less, &QPushButton::clicked, this, [this] {
            // Clamped here as well as by the buttons' enabled state, so the quantity cannot leave
            // its range.
            quantity = std::max(1, quantity - 1);
            _refresh();
        });
        connect(more, &QPushButton::clicked, this, [this] {
            quantity = std::min(maximum, quantity + 1);
            _refresh();
        });
        details->addWidget(less);
        details->addWidget(amount);
        details->addWidget(more);
    }
    balance_note = new QLabel;
    balance_note->setObjectName(QStringLiteral("ReviewBalance"));
    balance_note->setTextFormat(Qt::PlainText);
    WidgetLook::set_text(balance_note, BoutiqueStyle::MUTED, 16);
    details->addWidget(balance_note);
    details->addStretch(1);
    body->addLayout(details);
    _refresh();
}

// Recomputes everything shown from the payment state, so it can run after any change. Only
// `choose_payment` and the buttons it creates call it; with a fixed cost line the confirm button's
// enabled state is left untouched.
void VisualReviewDialog::_refresh() {
    for (QPushButton *button : {pay_coins, pay_hearts}) {
        if (!button) continue;
        const bool coins = button == pay_coins;
        const qint64 unit = whole(prices, coins ? "coins" : "hearts");
        // Shows the price of the whole quantity, not of one item: 250 coins at quantity 3 read
        // 750.
        button->setText(QStringLiteral("%1 %2").arg(unit * quantity).arg(coins ? CurrencyUI::NAME : CurrencyUI::PREMIUM_NAME));
        const bool selected = payment_currency == (coins ? u"coins" : u"hearts");
        // Setting the state here only mirrors a choice already made, so the button must not
        // announce it as a toggle.
        const QSignalBlocker quiet(button);
        button->setChecked(selected);
        // The navigation look gives the gold or muted text; only the size changes over it.
        BoutiqueStyle::navigation(button, selected);
        WidgetLook::set_text_size(button, 18);
    }
    const qint64 total = payment_currency.isEmpty() ? 0 : whole(prices, payment_currency.toLatin1().constData()) * quantity;
    const qint64 balance = payment_currency.isEmpty() ? 0 : whole(balances, payment_currency.toLatin1().constData());
    // The first test covers the case with no currency, where total and balance are both 0 and the
    // comparison alone would pass. With a total of 750 and a balance of 700 the button is disabled
    // and the note reports too little; exactly 750 is enough.
    confirm->setEnabled(total > 0 && balance >= total);
    if (balance_note) {
        balance_note->setText(balance < total ? QStringLiteral("Bakiye yetersiz · %1").arg(balance)
                                              : QStringLiteral("Bakiye · %1").arg(balance));
    }
    if (amount) {
        amount->setText(QStringLiteral("%1 ADET").arg(quantity));
        less->setEnabled(quantity > 1);
        more->setEnabled(quantity < maximum);
    }
}

// Sizes, centres and shows the dialog. Calling it again while open keeps the existing backdrop and
// measures afresh, so it also serves after the body's content has changed.
void VisualReviewDialog::show_review() {
    QWidget *host = parentWidget();
    if (!backdrop && host) {
        backdrop = new QWidget(host);
        backdrop->setObjectName(QStringLiteral("ReviewBackdrop"));
        // The backdrop only dims; blocking input to the host is the work of the modal dialog.
        backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
        backdrop->setStyleSheet(QStringLiteral("background: rgba(2, 6, 10, 184);"));
        backdrop->setGeometry(host->rect());
        backdrop->raise();
        backdrop->show();
    }
    const QSize view = host ? host->window()->size() : QSize(1280, 720);
    // Leaves 16 pixels on either side of a narrow window: a 1280 wide one gives the full 690, a
    // 600 wide one gives 568.
    const int width = std::min(MAX_WIDTH, view.width() - 32);
    for (QPushButton *button : {confirm, cancel}) button->setMinimumSize(160, 52);
    // The whole layout's height at this width: the title bar, the body and the buttons' row with their margins.
    QLayout *outer = layout();
    // Drops cached size hints, so that rows and texts added since the last measurement are
    // counted.
    outer->invalidate();
    // The product name wraps, so the height depends on the width. The minimum height is the lower
    // bound for contents that do not report such a dependence.
    const int needed = outer->hasHeightForWidth() ? std::max(outer->totalHeightForWidth(width), outer->totalMinimumSize().height())
                                                  : outer->totalMinimumSize().height();
    // Contents taller than the window allows are held to its height less 80, for instance 640 in a
    // 720 high window.
    const int height = std::min(needed, view.height() - 80);
    setFixedSize(std::max(1, width), std::max(1, height));
    if (host) {
        // The dialog is a window of its own, so `move` takes screen coordinates and the host's
        // centre has to be mapped to them.
        const QPoint centre = host->window()->mapToGlobal(host->window()->rect().center());
        move(centre - QPoint(width / 2, height / 2));
    }
    if (!isVisible()) show();
}

void VisualReviewDialog::hideEvent(QHideEvent *event) {
    QDialog::hideEvent(event);
    if (backdrop) backdrop->hide();
    // Deferred, because the hide often comes from a click handler of one of this dialog's own
    // buttons, which must return before its objects go. Callers must not keep the pointer after
    // hiding.
    deleteLater();
}

}  // namespace kovrat
