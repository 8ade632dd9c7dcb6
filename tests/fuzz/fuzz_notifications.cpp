// A notification view from the server: the inbox keeps only records it validated, and titles them.
#include "fuzz_support.h"

#include "core/records/notification_inbox.h"

using namespace kovrat;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::use_temporary_data_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    NotificationInbox inbox;
    const QVariantList added = inbox.sync(fuzz::json(data, size).toMap(), QStringLiteral("http://127.0.0.1:8787"));
    for (const QVariant &row : inbox.rows) {
        NotificationInbox::title(row.toMap());
    }
    fuzz::require(added.size() <= inbox.rows.size());
    return 0;
}
