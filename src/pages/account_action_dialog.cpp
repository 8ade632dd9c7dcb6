/*
 * Builds a modal confirmation whose texts and typed-word field depend on the kind of operation,
 * and reports consent through one signal. Both ways out hide the dialog, and hiding schedules its
 * deletion, so it must be created with new and not shown a second time. With the field present,
 * one matching rule governs both the confirm button's state and the click itself.
 */
#include "pages/account_action_dialog.h"

#include "kit/ui/app_style.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/widget_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

AccountActionDialog::AccountActionDialog(const QString &kind, QWidget *parent) : QDialog(parent), operation(kind) {
    setObjectName(QStringLiteral("AccountActionConfirmation"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    AppStyle::make_theme()->apply(this);
    // Any kind other than "delete" gets the unlink texts and no field.
    const bool deleting = kind == u"delete";
    setWindowTitle(deleting ? QStringLiteral("Sunucu hesabını sil") : QStringLiteral("Google bağlantısını kaldır"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    // Made without a parent: the column is already installed on the dialog, so adding a widget to
    // it hands the dialog the ownership.
    auto *title = new QLabel(windowTitle());
    title->setObjectName(QStringLiteral("AccountActionTitle"));
    WidgetLook::set_text(title, AppStyle::GOLD, 26, QString::fromLatin1(AppStyle::FONT));
    column->addWidget(title);
    const QStringList lines =
        deleting ? QStringList{QStringLiteral("Sunucudaki profilin, kullanıcı adın ve Google bağlantın silinir."),
                               QStringLiteral("Diğer cihaz oturumların kapanır. Bu işlem geri alınamaz."),
                               QStringLiteral("Bu cihazdaki maç geçmişi ayrı tutulur ve silinmez."),
                               QStringLiteral("Onaylamak için aşağıya SIL yaz.")}
                 : QStringList{QStringLiteral("Profilin ve kullanıcı adın bu cihazda korunur."),
                               QStringLiteral("Google ile kurtarma kapanır ve diğer cihaz oturumları iptal edilir."),
                               QStringLiteral("Bağlı Google hesabını yeniden doğrulaman gerekir.")};
    for (const QString &line : lines) {
        auto *label = new QLabel(line);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        WidgetLook::set_text(label, QColor(0xde, 0xeb, 0xf2), 18);
        column->addWidget(label);
    }
    if (deleting) {
        field = new QLineEdit;
        field->setObjectName(QStringLiteral("AccountDeleteConfirmation"));
        field->setPlaceholderText(DELETE_WORD);
        field->setMinimumHeight(46);
        column->addWidget(field);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    column->addLayout(row);
    cancel_button = new QPushButton(QStringLiteral("İptal"));
    cancel_button->setObjectName(QStringLiteral("AccountActionCancel"));
    cancel_button->setMinimumSize(160, 48);
    AppStyle::interactive(cancel_button);
    row->addWidget(cancel_button);
    confirm_button = new QPushButton(deleting ? QStringLiteral("Hesabımı sil") : QStringLiteral("Bağlantıyı kaldır"));
    confirm_button->setObjectName(QStringLiteral("AccountActionConfirm"));
    confirm_button->setMinimumSize(160, 48);
    AppStyle::primary(confirm_button);
    row->addWidget(confirm_button);
    // `field` stays null for unlinking, and the button is then enabled from the start. For
    // deletion it must be disabled by hand, because textChanged does not fire until the text
    // changes.
    if (field) {
        confirm_button->setEnabled(false);
        connect(field, &QLineEdit::textChanged, this,
                [this](const QString &text) { confirm_button->setEnabled(confirmation_matches(text)); });
    }
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_button, &QPushButton::clicked, this, [this] {
        // Checks the word again at the click, so consent does not rest on the button's enabled
        // state alone.
        if (field && !confirmation_matches(field->text())) return;
        // hide() runs hideEvent, which calls deleteLater. The object lives on until control
        // returns to the event loop, so emitting afterwards is still valid; a plain delete there
        // would break it.
        hide();
        emit confirmed();
    });
}

// Compares without trimming or case folding: "sil", "SIL " and "SİL" with the dotted capital all
// fail.
bool AccountActionDialog::confirmation_matches(const QString &text) { return text == DELETE_WORD; }

// Cancelling, rejecting with Escape and confirming all pass through here, so this one place frees
// the dialog. Pointers to it or its buttons must not be kept beyond that.
void AccountActionDialog::hideEvent(QHideEvent *event) {
    QDialog::hideEvent(event);
    deleteLater();
}

}  // namespace kovrat
