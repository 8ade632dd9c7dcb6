// The bot profile table: empty, or exactly its row count with every row fit to seat.
#include "fuzz_support.h"

#include "core/base/strict.h"
#include "core/bots/bot_profiles.h"

using namespace kovrat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QVariantList rows = BotProfiles::parse(fuzz::bytes(data, size));
    fuzz::require(rows.isEmpty() || rows.size() == BotProfiles::ROW_COUNT);
    for (const QVariant &row : rows) {
        const QVariantMap profile = row.toMap();
        fuzz::require(Strict::display_text(profile.value(QStringLiteral("name")), BotProfiles::NAME_LENGTH, 1).has_value());
        fuzz::require(!profile.value(QStringLiteral("skin")).toString().isEmpty());
    }
    return 0;
}
