// A content document as the readers meet it: whatever was installed, the palette and announcement readers
// answer without harm and give colours only of the stated form.
#include "fuzz_support.h"

#include "core/catalog/content_catalog.h"

using namespace kovrat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ContentCatalog::active = fuzz::json(data, size).toMap();
    ContentCatalog::revision();
    ContentCatalog::announcement();
    for (const char *category : {"ball_palettes", "arena_palettes"}) {
        const QVariantMap entries = ContentCatalog::active.value(QLatin1String(category)).toMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            for (const QColor &colour : ContentCatalog::colors(QLatin1String(category), it.key())) {
                fuzz::require(colour.isValid() && colour.alpha() == 255);
            }
        }
    }
    ContentCatalog::active.clear();
    return 0;
}
