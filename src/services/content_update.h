#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

namespace kovrat {

class HttpRequest;
struct HttpReply;

// Fetches the signed content channel (announcement and colour palettes), verifies it and installs it in
// ContentCatalog. The last two verified documents stay in the cache folder "content" ("current.json",
// "previous.json", staged through "incoming.tmp"); every start installs the best cached one before asking the
// server, and every failure keeps the document in use. An object checks once and reports `finished` once.
class ContentUpdate : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 MAX_BYTES = 65536;
    static constexpr qsizetype MAX_PAYLOAD_CHARS = 60000;
    static constexpr qsizetype SIGNATURE_CHARS = 344;
    static constexpr int TIMEOUT_MS = 4000;
    static constexpr qsizetype MAX_ANNOUNCEMENT = 120;

    explicit ContentUpdate(QObject *parent = nullptr);
    ~ContentUpdate() override;

    // One check; with `preview_only` a newer document is only held in pending_body() for the caller to activate.
    void start(bool preview_only = false);
    void load_cached();
    bool activate(const QByteArray &body);
    // The verified payload of an envelope body, empty when refused.
    QVariantMap decode(const QByteArray &body) const;
    // The verified payload of a cache file, empty when missing, too long or refused.
    QVariantMap cached(const QString &path) const;
    // Ends a check under way as skipped.
    void skip();

    static bool valid_payload(const QVariant &value);
    static bool base64_text(const QVariant &value);
    static bool integer(const QVariant &value, qint64 lower, qint64 upper);

    // Seams a subclass may override: the channel address and the verification key.
    virtual QUrl endpoint() const;
    virtual QByteArray public_key() const;

    // The cache folder: "content" in the user data folder.
    static QString directory();

    bool busy() const { return checking; }
    bool complete() const { return ended; }
    bool check_only() const { return preview; }
    QByteArray pending_body() const { return held_body; }
    void clear_pending() { held_body.clear(); }
    quint64 generation() const { return current_generation; }

public slots:
    // Losing focus or being paused while checking goes on with the cache.
    void on_focus_lost() { skip(); }
    void on_paused() { skip(); }

signals:
    void finished();

private:
    void _answered(quint64 bound_generation, const HttpReply &reply);
    void _finish(const QString &message);

    HttpRequest *request;
    bool checking = false;
    bool ended = false;
    bool preview = false;
    QByteArray held_body;
    quint64 current_generation = 0;
};

}  // namespace kovrat
