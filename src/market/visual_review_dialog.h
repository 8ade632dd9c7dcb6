#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kovrat {

// The modal confirmation in which a purchase or a paid change is reviewed before it is sent: the product's
// picture in a framed plate (with an optional stock tag), its name, either a fixed cost line or a choice
// between the two currencies with an optional quantity stepper and the balance, and whatever the caller adds
// to `body`. It sends nothing itself: the caller listens to `confirmed` and reads `payment_currency` and
// `quantity`. Made for one confirmation, it frees itself once hidden, whatever hid it.
//
// Order of use: configure, show_product, show_cost or choose_payment, the caller's rows, show_review.
class VisualReviewDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int MAX_WIDTH = 690;

    explicit VisualReviewDialog(QWidget *parent);
    ~VisualReviewDialog() override;

    QVBoxLayout *body = nullptr;
    QLabel *cost = nullptr;
    QLabel *cost_icon = nullptr;
    QPointer<QWidget> backdrop;
    QString payment_currency;
    int quantity = 1;
    // Hides itself on confirm; the rename form keeps it open and hides it when done.
    bool hide_on_confirm = true;

    void configure(const QString &heading, const QString &action_label);
    // A flat picture tinted by `tint`, scaled to fit keeping its aspect, centred, letting pointer input through.
    static QWidget *texture_art(const QImage &texture, const QColor &tint = Qt::white);
    void show_product(QWidget *art, const QString &product_name, const QString &stock = {});
    void show_cost(const QString &value, const QImage &icon = {});
    // prices and balances: {"coins", "hearts"}; a price of 0 or less (or none) is not offered.
    void choose_payment(const QVariantMap &prices, const QVariantMap &balances, const QString &preferred,
                        int maximum = 1);
    void show_review();

    QPushButton *confirm_button() const { return confirm; }
    QPushButton *cancel_button() const { return cancel; }
    QString heading() const;

signals:
    void confirmed();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void _refresh();

    QLabel *title = nullptr;
    QPushButton *confirm = nullptr;
    QPushButton *cancel = nullptr;
    QWidget *price_plate = nullptr;
    QButtonGroup *currencies = nullptr;
    QPushButton *pay_coins = nullptr;
    QPushButton *pay_hearts = nullptr;
    QLabel *amount = nullptr;
    QPushButton *less = nullptr;
    QPushButton *more = nullptr;
    QLabel *balance_note = nullptr;
    QVariantMap prices;
    QVariantMap balances;
    int maximum = 1;
};

}  // namespace kovrat
