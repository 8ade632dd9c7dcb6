/*
 * Looks the folder up afresh on every call, so file() creates the folder too, but not a subfolder
 * named in its argument.
 */
#include "core/base/data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace kovrat {

QString DataFolder::path() {
    QString folder = qEnvironmentVariable(OVERRIDE_VARIABLE);
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    QDir dir(folder);
    dir.mkpath(QStringLiteral("."));
    return dir.absolutePath();
}

QString DataFolder::file(const QString &name) {
    return QDir(path()).filePath(name);
}

}  // namespace kovrat
