// Server frames from the outside: plain messages and compact snapshot frames, with and without the agreement.
// Whatever decodes is a message within the wire's limits, so it encodes again and that text decodes again.
// The typed road of input messages takes nothing the general road refuses or reads to another message.
#include "fuzz_support.h"

#include "protocol/dedicated_wire.h"
#include "protocol/input_message.h"

using namespace kovrat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    for (const bool compact : {false, true}) {
        const QVariantMap message = DedicatedWire::decode_from_server(bytes, compact);
        if (message.isEmpty()) continue;
        fuzz::require(message.value(QStringLiteral("type")).typeId() == QMetaType::QString);
        const QByteArray again = DedicatedWire::encode(message);
        if (!again.isEmpty()) fuzz::require(!DedicatedWire::decode(again).isEmpty());
    }
    // The server's side of the agreement never makes a frame the client refuses.
    const QVariantMap plain = DedicatedWire::decode(bytes);
    if (!plain.isEmpty() && plain.value(QStringLiteral("type")) == QStringLiteral("snapshot") &&
        plain.value(QStringLiteral("state")).typeId() == QMetaType::QVariantMap) {
        fuzz::require(!DedicatedWire::decode_from_server(DedicatedWire::compact_snapshot(bytes), true).isEmpty());
    }
    if (const std::optional<InputMessage> typed = DedicatedWire::decode_input(bytes)) {
        fuzz::require(plain.value(QStringLiteral("type")) == QStringLiteral("input"));
        fuzz::require(typed->same_as(InputMessage::from_record(plain)));
    }
    return 0;
}
