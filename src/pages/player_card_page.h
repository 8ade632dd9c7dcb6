#pragma once

#include "shell/page_kit.h"

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>

namespace kovrat {

class RemoteMarket;

// A public player card ("player-card"): portrait and frame, username, title, match wins and bio, with the
// friend button that fits the social state, blocking or unblocking after a confirmation, and a report with
// its reason. The card and the social view are handed in; every change is a signal.
class PlayerCardPage : public QObject {
    Q_OBJECT
public:
    // Shown reason, reason sent; in list order.
    static const QList<std::pair<QString, QString>> &reasons();

    struct Inputs {
        QString account;
        QString name;                        // shown until the card arrives
        QString skin = QStringLiteral("plain");
        QVariantMap card;                    // empty until it arrives
        QVariantMap social;                  // the social view
        bool reported = false;               // a report on this player was already sent
    };

    PlayerCardPage(const Inputs &inputs, const RemoteMarket &market, const PageKit &kit, const PageKit::Frame &frame);

    QString friend_caption() const;
    void confirm_block(bool unblock);
    bool has_confirmation() const;

signals:
    void social_action(const QString &kind, const QString &target);
    void report_requested(const QString &target, const QString &reason);
    void reload_requested();

private:
    bool _in(const QString &list) const;

    Inputs inputs;
    QWidget *root = nullptr;
    QPointer<QPushButton> friend_button;
    QPointer<QPushButton> report_button;
    QPointer<QComboBox> reason;
};

}  // namespace kovrat
