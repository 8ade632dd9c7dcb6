/*
 * Runs one market fetch at a time, from start through _answered or skip to _finish, which emits
 * `finished` whether or not a catalogue was taken. A generation number ties each reply to its
 * fetch, so a skipped fetch cannot deliver late.
 */
#include "services/market_update.h"

#include "core/sim/game_config.h"
#include "core/catalog/remote_market.h"
#include "platform/http_request.h"
#include "core/base/build_identity.h"

namespace kovrat {

MarketUpdate::MarketUpdate(RemoteMarket &market, QObject *parent)
    : QObject(parent), _market(market), request(new HttpRequest(this)) {}

MarketUpdate::~MarketUpdate() {
    ++current_generation;
}

QUrl MarketUpdate::endpoint() const {
    return QUrl(BuildIdentity::DEFAULT_SERVER_URL + QStringLiteral("/market"));
}

void MarketUpdate::start(bool preview_only) {
    if (fetching) return;
    clear_pending();
    // Comes before the request, so the revision check in _answered compares against what the
    // market holds after this load.
    _market.load_cached();
    preview = preview_only;
    fetching = true;
    ended = false;
    const quint64 bound = ++current_generation;
    disconnect(request, &HttpRequest::finished, this, nullptr);
    connect(request, &HttpRequest::finished, this, [this, bound](const HttpReply &reply) { _answered(bound, reply); });
    HttpRequest::Options options;
    options.timeout_ms = preview_only ? PREVIEW_TIMEOUT_MS : APPLY_TIMEOUT_MS;
    options.max_bytes = RemoteMarket::MAX_BYTES;
    options.headers = HttpRequest::Headers::PUBLIC_DOCUMENT;
    // When the request cannot start, `finished` is emitted before start() returns, so connect to
    // it first.
    if (!request->get(endpoint(), options)) skip();
}

void MarketUpdate::_answered(quint64 bound_generation, const HttpReply &reply) {
    if (bound_generation != current_generation || !fetching) return;
    if (reply.ok(200) && reply.body.size() <= RemoteMarket::MAX_BYTES) {
        const auto value = RemoteMarket::parse_body(reply.body);
        if (value && value->typeId() == QMetaType::QVariantMap) {
            if (preview) {
                std::optional<MarketCatalog> catalog = _market.decode(*value);
                // An equal revision is not held: with revision 7 active, only 8 or higher is kept
                // for install_pending.
                if (catalog && catalog->revision > _market.revision() && _market.compatible(*catalog)) {
                    held = value->toMap();
                    held_catalog = std::move(catalog);
                }
            } else {
                _market.install(*value, true);
            }
        }
    }
    _finish();
}

bool MarketUpdate::install_pending() {
    const bool installed = held_catalog && _market.install(held, *held_catalog, true);
    // Clears on refusal too, so a second call returns false.
    clear_pending();
    return installed;
}

void MarketUpdate::skip() {
    // Must precede cancel(), so that a reply it might deliver is already stale.
    ++current_generation;
    request->cancel();
    if (fetching) _finish();
}

void MarketUpdate::_finish() {
    fetching = false;
    ended = true;
    emit finished();
}

}  // namespace kovrat
