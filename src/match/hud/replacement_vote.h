#pragma once

#include <QFrame>
#include <QString>
#include <QVariantMap>

class QLabel;
class QPushButton;

namespace kovrat {

// The vote panel of a dedicated-server match: whether a bot should play in place of a teammate, with the
// running tally and a countdown on the local clock from the moment the server's state arrived. One answer
// per shown vote.
class ReplacementVote : public QFrame {
    Q_OBJECT

public:
    explicit ReplacementVote(QWidget *parent = nullptr);

    QVariantMap packet;
    qint64 received = 0;

    // A new vote state (empty: none). Shown while not empty and not closed.
    void refresh(const QVariantMap &data);
    void submit(bool accept);
    // The countdown, once per frame while shown.
    void tick();

    QString tally() const;
    bool buttons_enabled() const;

signals:
    void chosen(const QString &id, bool accept);

private:
    void _set_buttons(bool enabled);

    QLabel *title = nullptr;
    QLabel *tally_label = nullptr;
    QPushButton *yes = nullptr;
    QPushButton *no = nullptr;
};

}  // namespace kovrat
