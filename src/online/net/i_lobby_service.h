#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

// The room service: the room list, one current room with its members, and its chat. The base serves nothing.
class ILobbyService : public QObject {
    Q_OBJECT

public:
    explicit ILobbyService(QObject *parent = nullptr);

    QVariantMap view;  // the current RoomView, empty outside a room
    QString display_name = QStringLiteral("Oyuncu");
    QString disk_skin = QStringLiteral("plain");
    bool accepted = false;
    bool resuming = false;
    QVariantList banned_members;

    virtual bool available() const;
    virtual void refresh();
    virtual void create(const QVariantMap &options);
    virtual void join(const QString &room_id, const QString &password = QString());
    virtual void leave();
    virtual void action(const QString &kind, const QVariantMap &data = {});
    virtual void receive_invite();

signals:
    void rooms_changed(const QVariantList &rooms);
    void room_changed(const QVariantMap &room);
    void failed(const QString &reason);
    void admitted();
    void departed();
    void match_started();
    void management_changed();
    void chat_received(const QString &text);
    void resumed();
};

}  // namespace kovrat
