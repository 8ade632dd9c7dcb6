#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kovrat {

// The confirmation of a dangerous account step, "delete" or "unlink": a title, the lines that say what will
// be lost, and for "delete" a field in which the player types SIL before the confirm button wakes up. Made for
// one use: it frees itself once hidden. `confirmed` is emitted after it has closed.
class AccountActionDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString DELETE_WORD = QStringLiteral("SIL");

    AccountActionDialog(const QString &operation, QWidget *parent);

    // Exactly "SIL": capital letters, the plain I, no blanks.
    static bool confirmation_matches(const QString &text);

    QString operation;
    QLineEdit *field = nullptr;  // "delete" only
    QPushButton *confirm_button = nullptr;
    QPushButton *cancel_button = nullptr;

signals:
    void confirmed();

protected:
    void hideEvent(QHideEvent *event) override;
};

}  // namespace kovrat
