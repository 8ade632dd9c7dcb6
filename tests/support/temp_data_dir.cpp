/*
 * Points KOVRAT_DATA_DIR at the fixture's temporary folder before a test and puts the earlier
 * state back afterwards; the helpers resolve names against that folder.
 */
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovrat::testing {

void TempDataDir::SetUp() {
    // Saved before the assertion, because TearDown runs even when SetUp fails. The flag is needed
    // beside the value: qgetenv returns an empty array both for an unset variable and for an empty
    // one.
    had_previous = qEnvironmentVariableIsSet("KOVRAT_DATA_DIR");
    previous = qgetenv("KOVRAT_DATA_DIR");
    ASSERT_TRUE(dir.isValid());
    qputenv("KOVRAT_DATA_DIR", QFile::encodeName(dir.path()));
}

void TempDataDir::TearDown() {
    if (had_previous) {
        qputenv("KOVRAT_DATA_DIR", previous);
    } else {
        qunsetenv("KOVRAT_DATA_DIR");
    }
}

QString TempDataDir::path(const QString &name) const {
    return name.isEmpty() ? dir.path() : QDir(dir.path()).filePath(name);
}

QByteArray TempDataDir::read(const QString &name) const {
    QFile file(path(name));
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

void TempDataDir::write(const QString &name, const QByteArray &bytes) const {
    // Creates missing parent folders, so a name like "a/b.json" works in a fresh folder.
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace kovrat::testing
