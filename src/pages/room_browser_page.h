#pragma once

#include "shell/page_kit.h"

#include <QObject>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPointer>
#include <QVariantList>


namespace kovrat {

class CosmeticCatalog;

// The room browser ("rooms"): a search by name, a filter by team size, the room cards of the last list the
// lobby service reported, and the ways on: create, quick match, join by code (or, on the peer lobby, accept
// an invitation and copy the own invite id). It sends nothing itself: every intent is a signal.
class RoomBrowserPage : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        bool dedicated = true;        // the current lobby is the game server's
        bool available = true;        // that lobby can send now
        bool quick_available = false; // the quick match client can search
        QString actor;                // the own actor id (the peer lobby's invite id)
        QVariantList rooms;           // the last list rendered on this page, drawn again on a search change
    };

    RoomBrowserPage(const Inputs &inputs, const CosmeticCatalog &catalog, const PageKit &kit,
                    const PageKit::Frame &frame);

    // Draws `rooms` (kept as the page's list) through the search and the filter; the number of cards shown.
    int render(const QVariantList &rooms);
    const QVariantList &rooms() const { return listed; }
    int shown() const { return shown_count; }

    static QString room_visibility(const QString &value);

signals:
    void refresh_requested();
    void reconnect_requested();
    void create_requested();
    void quick_requested();
    void code_requested();
    void invites_requested();
    void password_requested(const QString &room);
    void join_requested(const QString &room);
    void status(const QString &text);

private:
    void _card(const QVariantMap &row);

    Inputs inputs;
    const CosmeticCatalog &catalog;
    const PageKit &kit;
    QVariantList listed;
    QPointer<QLineEdit> search;
    QPointer<QComboBox> filter;
    QVBoxLayout *list = nullptr;
    int shown_count = 0;
};

}  // namespace kovrat
