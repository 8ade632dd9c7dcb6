/*
 * Builds the screen that presents a won reward and hands control back through a callback. reveal()
 * picks one of three stages by kind: a currency picture, a card picture, or product art with a
 * showcase and a preview window. It installs the screen's layout, so it is meant for one call per
 * object. The showcase is filled only after the screen is shown, and the result decides whether it
 * or the still artwork stays visible.
 */
#include "market/chest_reward_screen.h"

#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/currency_ui.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/product_art.h"
#include "kit/ui/safe_margin.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"
#include "market/cosmetic_showcase.h"
#include "market/inventory_card.h"
#include "market/market_preview_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// A picture scaled to fit its area, aspect kept, centred.
class Token : public QWidget {
public:
    explicit Token(const QImage &picture) : image(picture) { setObjectName(QStringLiteral("RewardToken")); }

protected:
    // Fits the picture into 70% of the widget, scaling up as well as down. In a 200x100 widget the
    // limit is 140x70, so a square picture becomes 70x70 and is drawn at (65, 15). A null picture
    // paints nothing.
    void paintEvent(QPaintEvent *) override {
        if (image.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fitted = image.size().scaled(size() * 0.7, Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image);
    }

private:
    QImage image;
};

}  // namespace

ChestRewardScreen::ChestRewardScreen(const RemoteMarket &remote, QWidget *parent) : QWidget(parent), market(remote) {
    setObjectName(QStringLiteral("ChestReward"));
}

// Empty until reveal() has created the label.
QString ChestRewardScreen::destination() const { return where ? where->text() : QString(); }

void ChestRewardScreen::reveal(const QString &kind, const QString &item, const QString &title,
                               std::function<void()> finish) {
    // Kept for the return button, which may be clicked long after this call has ended.
    done = std::move(finish);
    if (parentWidget()) setGeometry(parentWidget()->rect());
    BoutiqueStyle::background(this);
    auto *margin = new SafeMargin(this);
    margin->set_base(30);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(margin);
    QVBoxLayout *column = margin->content_layout();
    column->setSpacing(12);
    auto *heading = new QLabel(QStringLiteral("KAZANDIĞIN ÖDÜL"));
    heading->setAlignment(Qt::AlignCenter);
    WidgetLook::set_text(heading, AppStyle::GOLD, 32, QString::fromLatin1(AppStyle::FONT));
    column->addWidget(heading);
    auto *rule_host = new QWidget;
    auto *rule_layout = new QVBoxLayout(rule_host);
    rule_layout->setContentsMargins(0, 0, 0, 0);
    BoutiqueStyle::rule(rule_host);
    column->addWidget(rule_host);

    auto *body = new QHBoxLayout;
    body->setSpacing(24);
    auto *stage = new QWidget;
    stage->setObjectName(QStringLiteral("RewardStage"));
    WidgetLook::set_panel(stage, BoutiqueStyle::plate());
    auto *stack = new QGridLayout(stage);
    // Any kind not named in these two tests is treated as a cosmetic and goes to the last branch.
    const bool currency = kind == u"disk_pieces";
    const bool card = kind == u"bonus" || kind == u"card";
    QString line;
    if (currency) {
        stack->addWidget(new Token(PackagedImage::load(QString::fromLatin1(CurrencyUI::ICON), QSize(256, 256))), 0, 0);
        line = QStringLiteral("Bakiyene eklendi");
    } else if (card) {
        // The card's inventory picture; an id without one leaves the stage empty.
        stack->addWidget(new Token(InventoryCard::item_texture(item)), 0, 0);
        line = QStringLiteral("Envanterine eklendi");
    } else {
        auto *art = new ProductArt(market);
        art->setObjectName(QStringLiteral("RewardArtwork"));
        art->hero = true;
        art->on_platform = kind == u"disk";
        // The art takes both a disk and a ball skin, so the one that was not won gets a plain
        // default. For a ball, ball_skin is the item, disk_skin is "plain" and the style category
        // stays empty; for any kind other than disk or ball, the kind itself becomes the category.
        art->disk_skin = kind == u"disk" ? item : QStringLiteral("plain");
        art->ball_skin = kind == u"ball" ? item : QStringLiteral("classic");
        art->is_ball = kind == u"ball";
        art->style_category = kind == u"disk" || kind == u"ball" ? QString() : kind;
        art->style_id = item;
        stack->addWidget(art, 0, 0);
        reward_art = art;
        showcase = new CosmeticShowcase(market);
        showcase->setObjectName(QStringLiteral("RewardShowcase"));
        showcase->hide();
        // Shares the grid cell with the artwork, so the two lie on top of each other; the end of
        // this method leaves just one of them visible.
        stack->addWidget(showcase, 0, 0);
        preview = new MarketPreviewDialog(market, this);
        preview->setObjectName(QStringLiteral("RewardPreview"));
        // `kind` is captured by value because the signal arrives after reveal() has returned.
        // Under reduced motion the effect stays paused even when the window closes.
        connect(preview, &MarketPreviewDialog::visibility_changed, this, [this, kind](bool open) {
            // Balls and badges keep turning behind the large window; an effect stops while it plays there.
            if (!showcase->isHidden() && kind != u"disk" && kind != u"ball" && kind != u"badge") {
                showcase->pause_preview(open || UiMotion::reduced);
            }
        });
        line = QStringLiteral("Koleksiyonuna eklendi");
    }
    // The stretch factors 14 and 10 divide the width left after the spacing: of 960 pixels the
    // stage gets 560 and the text column 400, as long as minimum sizes allow it.
    body->addWidget(stage, 14);
    auto *inspection = new QVBoxLayout;
    inspection->setSpacing(12);
    inspection->addStretch(1);
    auto *name = new QLabel(title);
    name->setObjectName(QStringLiteral("RewardTitle"));
    // Shows any markup in the title as literal text.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    WidgetLook::set_text(name, BoutiqueStyle::TEXT, 35, QString::fromLatin1(AppStyle::FONT));
    inspection->addWidget(name);
    where = new QLabel(line);
    where->setObjectName(QStringLiteral("RewardDestination"));
    WidgetLook::set_text(where, BoutiqueStyle::CYAN, 19);
    inspection->addWidget(where);
    // Currency and cards create no preview window, so they get no button for it.
    if (preview) {
        inspect = new QPushButton(QStringLiteral("ÖNİZLE"));
        inspect->setObjectName(QStringLiteral("InspectReward"));
        inspect->setMinimumSize(228, 52);
        BoutiqueStyle::apply(inspect);
        // The skins are read from the artwork at the click, so the large preview shows the same
        // disk and ball as the stage.
        connect(inspect, &QPushButton::clicked, this, [this, kind, item, title] {
            preview->open_preview(kind, item, reward_art->disk_skin, reward_art->ball_skin, title);
        });
        inspection->addWidget(inspect, 0, Qt::AlignLeft);
    }
    inspection->addStretch(1);
    body->addLayout(inspection, 10);
    column->addLayout(body, 1);

    auto *back = new QPushButton(QStringLiteral("ENVANTERE DÖN"));
    back->setObjectName(QStringLiteral("ReturnToInventory"));
    back->setMinimumSize(228, 52);
    BoutiqueStyle::apply(back, true);
    connect(back, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw. The screen does not close itself here; that
        // is left to the callback.
        if (done) done();
    });
    column->addWidget(back, 0, Qt::AlignHCenter);
    show();
    // Puts the screen above siblings that were added to the parent later.
    raise();
    if (showcase) {
        // Staged once the screen is on show, so that the showcase knows it is visible.
        showcase->choose(kind, item, kind == u"disk");
        // choose() decides whether the showcase appears; when it stays hidden, the still artwork
        // takes its place.
        reward_art->setVisible(showcase->isHidden());
    }
    // Lets the keyboard leave the screen at once, without tabbing to the button first.
    back->setFocus();
    // Comes last, with the content already in place, so the whole screen fades in together over
    // 240 milliseconds, or appears at once under reduced motion.
    UiMotion::fade_in(this, 0.24);
}

}  // namespace kovrat
