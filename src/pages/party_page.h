#pragma once

#include "shell/page_kit.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QPushButton;
class QVBoxLayout;

namespace kovrat {

class RemoteMarket;

// The party page ("party", "TAKIM GRUBU"): without a party the founding card; with one the roster (disc,
// name, leader mark, readiness), the mode and ready buttons, the search and leave buttons in the footer and
// the online friends with their invitation buttons. It draws the party state and social view it is given and
// sends nothing itself: every press is an `action_requested` with the party request's kind and values.
class PartyPage : public QObject {
    Q_OBJECT

public:
    static constexpr int MAX_MEMBERS = 3;

    // `actor` is the player's own actor id; `disk_skin` the equipped disc sent with create and ready.
    PartyPage(const QString &actor, const QString &disk_skin, const RemoteMarket &market, const PageKit &kit,
              const PageKit::Frame &frame);

    // Rebuilds the page from the party state ({} or an empty "id": no party) and the social view.
    void render(const QVariantMap &party, const QVariantMap &social);
    bool leader() const { return leading; }

signals:
    void action_requested(const QString &kind, const QVariantMap &values);
    // The party mode the page's format badge shows, 0 without a party.
    void format_changed(int mode);

private:
    QPushButton *_button(QBoxLayout *parent, const QString &text, const QString &name, std::function<void()> press);
    void _clear();

    QString actor;
    QString disk_skin;
    const RemoteMarket &market;
    const PageKit &kit;
    PageKit::Frame frame;
    QPointer<QWidget> body;
    QList<QPointer<QWidget>> footer_items;
    bool leading = false;
};

}  // namespace kovrat
