#pragma once

#include "shell/page_kit.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QPushButton;

namespace kovrat {

class RankedClient;

// The ranked lobby ("ranked"): the player's league standing (tier label and standing text) and the search
// button that joins the ranked 1v1 queue, plus the way back to the unranked queues and, where ranked play is
// not served, a retry of the sign-in. Built into a page-kit frame and living with it.
class RankedPage : public QObject {
    Q_OBJECT

public:
    RankedPage(const PageKit &kit, const PageKit::Frame &frame, bool available);

    // Follows the client: the tier, the standing text and whether a search may start.
    void refresh(const RankedClient &client, bool in_party);
    // The standing text of the client, first rule that holds.
    static QString standing_text(const RankedClient &client);

    QLabel *tier_label() const { return tier; }
    QLabel *standing_label() const { return standing; }
    QPushButton *search_button() const { return search; }

signals:
    void search_requested();
    void unranked_requested();
    void retry_requested();

private:
    QPointer<QLabel> tier;
    QPointer<QLabel> standing;
    QPointer<QPushButton> search;
};

}  // namespace kovrat
