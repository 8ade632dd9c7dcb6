// The match history file from the outside: read whole or refused whole (read-only, file untouched).
#include "fuzz_support.h"

#include "core/records/match_journal.h"

#include <QFile>

using namespace kovrat;

// libFuzzer calls this once before the first input, so the folder is set before a journal exists.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::use_temporary_data_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MatchJournal journal;
    const QByteArray bytes = fuzz::bytes(data, size);
    {
        // QFile's destructor at the end of this block flushes and closes the file; without the
        // block, load_history() could read a short or empty file.
        QFile file(journal.path);
        fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    if (journal.load_history()) {
        for (const QVariant &entry : journal.entries) {
            fuzz::require(MatchJournal::valid_entry(entry));
            MatchJournal::outcome(entry.toMap());
        }
        journal.statistics(QStringLiteral("training"));
    } else {
        // A refused history must still hold the exact bytes written above.
        QFile file(journal.path);
        fuzz::require(file.open(QIODevice::ReadOnly) && file.readAll() == bytes);
    }
    return 0;
}
