#pragma once

#include "core/catalog/market_catalog.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>

namespace kovrat {

class HttpRequest;
class RemoteMarket;
struct HttpReply;

// Fetches the signed market catalogue and hands it to the RemoteMarket it is given, which verifies, stores and
// activates it. An apply fetch installs a newer compatible catalogue at once; a preview fetch only holds it in
// pending_envelope() for its caller. Every failure is silent and keeps the cached catalogue.
class MarketUpdate : public QObject {
    Q_OBJECT

public:
    static constexpr int PREVIEW_TIMEOUT_MS = 4000;
    static constexpr int APPLY_TIMEOUT_MS = 8000;

    // Fills `market` (which must outlive it).
    explicit MarketUpdate(RemoteMarket &market, QObject *parent = nullptr);
    ~MarketUpdate() override;

    void start(bool preview_only = false);
    // Ends a fetch under way without a result (still emitting `finished`).
    void skip();
    virtual QUrl endpoint() const;

    bool busy() const { return fetching; }
    bool complete() const { return ended; }
    QVariantMap pending_envelope() const { return held; }
    void clear_pending() {
        held.clear();
        held_catalog.reset();
    }
    // Installs the held envelope (persisting it) with the catalogue the preview read from it, so its signature
    // is not verified twice, and clears it. False when none is held or the market refuses it.
    bool install_pending();
    quint64 generation() const { return current_generation; }

public slots:
    // Being paused skips the fetch; losing focus alone does not.
    void on_paused() { skip(); }

signals:
    void finished();

private:
    void _answered(quint64 bound_generation, const HttpReply &reply);
    void _finish();

    RemoteMarket &_market;
    HttpRequest *request;
    bool fetching = false;
    bool ended = false;
    bool preview = false;
    QVariantMap held;
    std::optional<MarketCatalog> held_catalog;
    quint64 current_generation = 0;
};

}  // namespace kovrat
