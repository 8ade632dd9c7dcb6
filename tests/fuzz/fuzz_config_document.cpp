// Configuration text from the outside (the settings file and every other .cfg): what parses writes back to a
// text that parses to the same document, and the crash-safe store reads it (or its backup) without harm.
#include "fuzz_support.h"

#include "core/base/config_document.h"
#include "core/base/data_folder.h"
#include "core/records/profile_store.h"

#include <QFile>

using namespace kovrat;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::use_temporary_data_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    ConfigDocument document;
    if (document.parse(text)) {
        ConfigDocument again;
        fuzz::require(again.parse(document.text()).ok());
        fuzz::require(again == document);
    }
    // Half the input as the main file, the rest as its backup.
    const QString path = DataFolder::file(QStringLiteral("fuzz.cfg"));
    const QByteArray all = fuzz::bytes(data, size);
    for (const auto &[name, part] : {std::pair{path, all.left(all.size() / 2)}, std::pair{path + ".bak", all.mid(all.size() / 2)}}) {
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(part);
        }
    }
    ConfigDocument stored;
    ProfileStore::load_cfg(stored, path);
    ConfigDocument for_update;
    ProfileStore::load_for_update(for_update, path);
    return 0;
}
