#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class QMessageBox;
class QWidget;

namespace kovrat {

class EOSIdentity;
class HttpRequest;
struct HttpReply;

// The player's acceptance of the published user terms ("/terms"): fetches the state, shows the current terms
// in a modal dialog when they are not accepted, and posts the acceptance of exactly the version and digest
// shown. Other clients answer REQUIRED when the server wants the terms accepted first. A reply counts only while
// the identity and the server it was asked for are still the current ones; there is no generation counter.
class TermsClient : public QObject {
    Q_OBJECT

public:
    static inline const QString REQUIRED = QStringLiteral("TERMS_REQUIRED");
    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_REPLY_BYTES = 160000;
    static constexpr qint64 MAX_BODY_BYTES = 24000;

    // The dialog opens over `window` (may be null).
    explicit TermsClient(QWidget *window = nullptr, QObject *parent = nullptr);
    ~TermsClient() override;

    QString expected_origin;
    QString expected_actor;
    std::function<bool(const QString &origin)> is_current;

    void open(const QString &origin, EOSIdentity *identity, std::function<bool(const QString &)> current);
    void send(EOSIdentity *identity, const QVariantMap &choice = {});
    bool context_valid(EOSIdentity *identity) const;
    void show_document(EOSIdentity *identity, const QVariantMap &data);
    static bool valid_response(const QVariant &value);

    bool busy() const;
    QMessageBox *dialog() const;

signals:
    void failed(const QString &text);
    void accepted();

private:
    void _answered(const QPointer<EOSIdentity> &who, const QVariantMap &choice, const HttpReply &reply);

    QPointer<QWidget> window;
    HttpRequest *request;
    QPointer<QMessageBox> shown;
};

}  // namespace kovrat
