#pragma once

#include "market/visual_review_dialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kovrat {

// The dialog in which the player picks a first username or changes it. A change to another name (not only
// another letter case) spends one rename card; without a card only the same name can be confirmed and the
// shop is offered instead. The dialog never closes itself on confirm: whoever owns it sends the rename and
// closes it on success. It is the review dialog with the name form as its body, and frees itself once hidden.
class ProfileNameDialog : public VisualReviewDialog {
    Q_OBJECT

public:
    static constexpr int NAME_LIMIT = 20;
    static inline const QString CARD_TITLE = QStringLiteral("İsim Değiştirme Kartı");

    // The cost line and which buttons show for what is typed.
    struct Judgement {
        bool same_name = false;
        QString cost;       // "Kart harcanmaz", "−1" or "Kartın yok"
        bool shop_visible = false;
        bool confirm_visible = true;
    };
    static Judgement judge(const QString &current, const QString &entry, qint64 stock);
    // What confirming does with the entry.
    enum class Step { CLOSE, NO_CARD, SEND };
    struct Save {
        Step step = Step::SEND;
        QString name;
        bool spend = false;
    };
    static Save save_step(const QString &current, const QString &entry, qint64 stock);

    ProfileNameDialog(const QString &current, qint64 stock, QWidget *parent);

    QString current;
    qint64 stock = 0;
    QLineEdit *field = nullptr;
    QLabel *error = nullptr;
    QPushButton *shop_button = nullptr;

    // Confirm or the enter key: closes on the same name, shows the missing card, or asks for the rename.
    void submit();
    // Shows the dialog over its parent, the field focused.
    void open_form();

signals:
    void rename_requested(const QString &name, bool spend_card);
    void shop_requested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _judge();
};

}  // namespace kovrat
