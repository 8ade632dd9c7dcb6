#pragma once

#include <QObject>
#include <QString>

namespace kovrat {

// The online identity of the device. The base has none: every login fails.
class IIdentityProvider : public QObject {
    Q_OBJECT

public:
    explicit IIdentityProvider(QObject *parent = nullptr);

    QString actor_id;  // the product user id, empty until logged in

    virtual void login(const QString &display_name);

signals:
    void authenticated(const QString &actor_id);
    void failed(const QString &reason);
};

}  // namespace kovrat
