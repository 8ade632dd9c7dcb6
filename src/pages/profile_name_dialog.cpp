/*
 * Decides what a typed name costs and what confirming it does, then wires both decisions to the
 * form. judge and save_step are pure functions of the current name, the entry and the card stock;
 * _judge redraws the form from the first and submit acts on the second. An empty current name
 * means a first username, which gets no cost line, card picture or shop button. The stock passed
 * at construction is not updated here, so every decision rests on that count.
 */
#include "pages/profile_name_dialog.h"

#include "kit/ui/app_style.h"
#include "kit/ui/safe_margin.h"
#include "kit/ui/widget_look.h"
#include "market/inventory_card.h"
#include "market/item_artwork.h"
#include "services/server_profile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

namespace {

const QColor ERROR_COLOR{0xff, 0xb4, 0xb4};
const QColor MUTED{0x8d, 0x9a, 0xb0};

QLabel *text(QBoxLayout *parent, const QString &value, int size, const QColor &color) {
    auto *label = new QLabel(value);
    // Plain text keeps a name that contains markup characters from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    WidgetLook::set_text(label, color, size, size >= 24 ? QString::fromLatin1(AppStyle::FONT) : QString());
    parent->addWidget(label);
    return label;
}

// The picture in grey, its transparency kept.
QImage greyed(const QImage &image) {
    // A 32-bit format is needed because the loop reads each scan line as QRgb values; the
    // conversion also leaves the caller's image untouched.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // qGray weights the channels 11:16:5, so pure red (255, 0, 0) becomes 87 in all three.
            const int grey = qGray(row[x]);
            row[x] = qRgba(grey, grey, grey, qAlpha(row[x]));
        }
    }
    return out;
}

}  // namespace

// Outer spaces and letter case are ignored: with "Nova" as the current name, " nova" is the same
// name and costs nothing. With no cards, "orbit" gives "Kartın yok", shows the shop and hides
// confirm.
ProfileNameDialog::Judgement ProfileNameDialog::judge(const QString &current_name, const QString &entry, qint64 cards) {
    Judgement out;
    out.same_name = entry.trimmed().compare(current_name, Qt::CaseInsensitive) == 0;
    if (out.same_name) {
        out.cost = QStringLiteral("Kart harcanmaz");
    } else if (cards > 0) {
        out.cost = QStringLiteral("−1");
    } else {
        out.cost = QStringLiteral("Kartın yok");
    }
    // With a card in stock the defaults of Judgement stand: confirm shown, shop hidden.
    if (cards <= 0) {
        out.shop_visible = !out.same_name;
        out.confirm_visible = out.same_name;
    }
    return out;
}

// Compares twice on purpose: an exact match closes, a match apart from case is sent without
// spending a card, and another name spends one. An entry that valid_name refuses stays SEND even
// with no cards, so the receiver of the signal gets it.
ProfileNameDialog::Save ProfileNameDialog::save_step(const QString &current_name, const QString &entry, qint64 cards) {
    Save out;
    out.name = entry.trimmed();
    if (!out.name.isEmpty() && out.name == current_name) {
        out.step = Step::CLOSE;
        return out;
    }
    // A first username has no current name and so never spends a card.
    out.spend = !current_name.isEmpty() && out.name.compare(current_name, Qt::CaseInsensitive) != 0;
    if (out.spend && ServerProfile::valid_name(out.name) && cards <= 0) out.step = Step::NO_CARD;
    return out;
}

ProfileNameDialog::ProfileNameDialog(const QString &name, qint64 cards, QWidget *parent)
    : VisualReviewDialog(parent), current(name), stock(cards) {
    setObjectName(QStringLiteral("ProfileNameDialog"));
    // The controller closes the dialog once the server took the name.
    hide_on_confirm = false;
    const bool renaming = !current.isEmpty();
    configure(renaming ? QStringLiteral("İSİM DEĞİŞTİR") : QStringLiteral("KULLANICI ADI"),
              renaming ? QStringLiteral("İSMİ DEĞİŞTİR") : QStringLiteral("KAYDET"));

    auto *names = new QHBoxLayout;
    names->setSpacing(16);
    body->addLayout(names);
    if (renaming) {
        auto *was = new QVBoxLayout;
        names->addLayout(was);
        text(was, QStringLiteral("MEVCUT AD"), 15, MUTED);
        QLabel *plate = text(was, current, 22, QColor(0xf1, 0xee, 0xe4));
        plate->setObjectName(QStringLiteral("ProfileNameCurrent"));
        WidgetLook::set_panel(plate, AppStyle::box(QColor(0x0a, 0x18, 0x24), QColor(0x34, 0x43, 0x4e)));
    }
    auto *next = new QVBoxLayout;
    names->addLayout(next, 1);
    text(next, QStringLiteral("YENİ AD"), 15, MUTED);
    field = new QLineEdit;
    field->setObjectName(QStringLiteral("ProfileNameInput"));
    field->setPlaceholderText(QStringLiteral("Yeni kullanıcı adı"));
    field->setMaxLength(NAME_LIMIT);
    field->setMinimumHeight(46);
    next->addWidget(field);
    text(body, QStringLiteral("3–20 karakter · A–Z, 0–9 veya _"), 15, MUTED);

    if (renaming) {
        // The card's inventory picture, greyed while the player has none.
        auto *art = new ItemArtwork;
        art->setObjectName(QStringLiteral("RenameCardArt"));
        art->setMinimumSize(96, 96);
        QImage picture = InventoryCard::item_texture(QStringLiteral("rename_card"));
        if (stock <= 0) picture = greyed(picture);
        art->set_picture(picture);
        art->setProperty("greyed", stock <= 0);
        show_product(art, CARD_TITLE, QStringLiteral("×%1").arg(stock));
        // The button exists only without a card; with one, shop_button stays null and _judge has
        // to test for it.
        if (stock <= 0) {
            shop_button = new QPushButton(QStringLiteral("MARKETE GİT"));
            shop_button->setObjectName(QStringLiteral("BuyRenameCardLink"));
            shop_button->setMinimumSize(160, 48);
            AppStyle::primary(shop_button);
            body->addWidget(shop_button);
            connect(shop_button, &QPushButton::clicked, this, [this] {
                hide();
                emit shop_requested();
            });
        }
    }
    error = text(body, QString(), 16, ERROR_COLOR);
    error->setObjectName(QStringLiteral("ProfileNameError"));
    error->setWordWrap(true);

    connect(this, &VisualReviewDialog::confirmed, this, &ProfileNameDialog::submit);
    // The enter key reaches submit even while the confirm button is hidden, so submit checks the
    // stock through save_step rather than relying on the button.
    connect(field, &QLineEdit::returnPressed, this, &ProfileNameDialog::submit);
    if (renaming) {
        connect(field, &QLineEdit::textChanged, this, &ProfileNameDialog::_judge);
        // The empty field has sent no textChanged yet, so the first state is set by hand: with no
        // cards, confirm starts hidden and the shop button shown.
        _judge();
    }
}

void ProfileNameDialog::_judge() {
    const Judgement verdict = judge(current, field->text(), stock);
    show_cost(verdict.cost);
    if (shop_button) shop_button->setVisible(verdict.shop_visible);
    confirm_button()->setVisible(verdict.confirm_visible);
}

void ProfileNameDialog::submit() {
    const Save step = save_step(current, field->text(), stock);
    if (step.step == Step::CLOSE) {
        hide();
        return;
    }
    if (step.step == Step::NO_CARD) {
        error->setText(QStringLiteral("İsim Değiştirme Kartın yok."));
        return;
    }
    // The entry is finished and an older error cleared before the signal goes out, so a message
    // the receiver sets during the emit is not wiped.
    SafeMargin::finish_entry(field);
    error->clear();
    emit rename_requested(step.name, step.spend);
}

void ProfileNameDialog::open_form() {
    show_review();
    field->setFocus();
}

void ProfileNameDialog::showEvent(QShowEvent *event) {
    VisualReviewDialog::showEvent(event);
    // Focus is set here as well as in open_form, so the field gets it however the dialog is shown.
    field->setFocus();
}

void ProfileNameDialog::hideEvent(QHideEvent *event) {
    // The on-screen keyboard goes with the dialog, whatever hid it.
    SafeMargin::finish_entry(field);
    VisualReviewDialog::hideEvent(event);
}

}  // namespace kovrat
