// The market envelope and catalogue from the outside: the parsers take or refuse it without harm, and a
// catalogue its validation accepts decodes.
#include "fuzz_support.h"

#include "core/catalog/remote_market.h"

using namespace kovrat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const RemoteMarket market;
    const QByteArray bytes = fuzz::bytes(data, size);
    if (const std::optional<QVariant> envelope = RemoteMarket::parse_body(bytes)) {
        market.decode(*envelope);
    }
    const QVariant payload = fuzz::json(data, size);
    if (RemoteMarket::valid_payload(payload)) {
        market.decode(payload);
    }
    return 0;
}
