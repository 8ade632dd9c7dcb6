#pragma once

#include "online/net/net_error.h"

#include <QObject>
#include <QString>

namespace kovrat {

// Voice chat. The base supports only silence: the scope "off".
class IVoiceService : public QObject {
    Q_OBJECT

public:
    explicit IVoiceService(QObject *parent = nullptr);

    bool supported = false;
    QString scope = QStringLiteral("off");

    virtual NetError set_scope(const QString &value);
};

}  // namespace kovrat
