// Snapshot messages from the server: the client's one-pass typed road never takes a text that the record road
// (the decoder, then MatchSnapshot::parse()) refuses, and what both take is the same snapshot, its discs in the
// same order.
#include "fuzz_support.h"

#include "core/wire/match_snapshot.h"
#include "protocol/dedicated_wire.h"
#include "protocol/wire_json_reader.h"

using namespace kovrat;

namespace {

QByteArray contents(const MatchSnapshot &snapshot) {
    QByteArray out = MatchSnapshot::canonical_bytes(snapshot.to_map());
    for (const auto &[id, actor] : snapshot.actors) out.append(id.toUtf8()).append('\0');
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    const std::optional<MatchSnapshot> typed = WireJsonReader::read_snapshot(bytes);
    const QVariantMap message = DedicatedWire::decode(bytes);
    const QVariant state = message.value(QStringLiteral("state"));
    std::optional<MatchSnapshot> record;
    if (message.value(QStringLiteral("type")) == QStringLiteral("snapshot") &&
        state.typeId() == QMetaType::QVariantMap) {
        record = MatchSnapshot::parse(state.toMap());
    }
    const std::optional<MatchSnapshot> either = DedicatedWire::decode_snapshot(bytes, false);
    fuzz::require(either.has_value() == record.has_value());
    if (either) fuzz::require(contents(*either) == contents(*record));
    if (typed) {
        fuzz::require(record.has_value());
        fuzz::require(typed->valid());
        fuzz::require(contents(*typed) == contents(*record));
    }
    return 0;
}
