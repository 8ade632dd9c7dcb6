/*
 * Points KOVRAT_DATA_DIR at one static temporary folder, which therefore lasts until the process
 * exits.
 */
#include "fuzz_support.h"

#include <QDir>
#include <QTemporaryDir>

namespace kovrat::fuzz {

void use_temporary_data_folder() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kovrat-fuzz-XXXXXX"));
    qputenv("KOVRAT_DATA_DIR", folder.path().toLocal8Bit());
}

}  // namespace kovrat::fuzz
