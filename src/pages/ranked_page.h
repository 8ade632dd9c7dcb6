#pragma once

#include "pages/queue_lobby.h"
#include "shell/page_kit.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QPushButton;

namespace kovrat {

class RankedClient;
class RemoteMarket;

// The ranked lobby ("ranked"): the shared queue lobby titled "SEZON YOLCULUĞU" (the own card alone on its
// bench), the player's league standing (tier label and standing text), the mode dialog with the way back to the
// unranked queues, the queue tools and the search button that joins the ranked 1v1 queue and, where ranked play
// is not served, a retry of the sign-in. Built into a page-kit frame and living with it.
class RankedPage : public QObject {
    Q_OBJECT

public:
    // `in_party` fixes the group dialog's button.
    RankedPage(const PageKit &kit, const PageKit::Frame &frame, const RemoteMarket &market, const QueueLobby::Own &own,
               bool available, bool in_party = false);

    // Follows the client: the tier, the standing text and whether a search may start.
    void refresh(const RankedClient &client, bool in_party);
    // The standing text of the client, first rule that holds.
    static QString standing_text(const RankedClient &client);

    QLabel *tier_label() const { return tier; }
    QLabel *standing_label() const { return standing; }
    QPushButton *search_button() const { return search; }
    QueueLobby *lobby() const { return queue_lobby; }
    QWidget *mode_dialog() const { return modes; }

signals:
    void search_requested();
    void unranked_requested();
    void retry_requested();

private:
    QueueLobby *queue_lobby = nullptr;
    QPointer<QWidget> modes;
    QPointer<QLabel> tier;
    QPointer<QLabel> standing;
    QPointer<QPushButton> search;
};

}  // namespace kovrat
