#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace kovrat {

class HttpRequest;

// Fetches the online-services configuration from the game server, so that a fresh installation can log in
// with nothing built in: POST /bootstrap with the game protocol, or POST /setup with a one-time code from a setup
// invitation ("KOVRAT1|<origin>|<code>"). The reply is validated strictly; nothing is stored here. Exactly one of
// `completed` or `failed` follows every start that returned true, unless `cancel` came first.
class EOSSetup : public QObject {
    Q_OBJECT

public:
    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_REPLY_BYTES = 4096;
    static constexpr int CODE_CHARACTERS = 32;
    static constexpr int MAX_INVITATION_CHARACTERS = 600;

    explicit EOSSetup(QObject *parent = nullptr);
    ~EOSSetup() override;

    bool busy = false;
    int generation = 0;
    HttpRequest *request = nullptr;

    bool start_automatic(const QString &base_url);
    bool start(const QString &base_url, const QString &code);
    void cancel();

    static bool valid_code(const QString &value);
    static bool valid_response(const QVariantMap &data);
    static QVariantMap parse_invitation(const QString &value);

signals:
    void completed(const QVariantMap &configuration);
    void failed(const QString &reason);

private:
    bool _post(const QString &base_url, const QString &path, QVariantMap body);
    void _reply(int bound, bool transferred, int status, QByteArray body);
};

}  // namespace kovrat
