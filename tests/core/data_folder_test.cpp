/*
 * Checks that DataFolder resolves to the folder named by KOVRAT_DATA_DIR, and elsewhere once that
 * variable is unset.
 */
#include "core/base/data_folder.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFileInfo>

using kovrat::DataFolder;

namespace {

class DataFolderTest : public kovrat::testing::TempDataDir {};

TEST_F(DataFolderTest, OverrideVariableNamesTheFolder) {
    EXPECT_EQ(DataFolder::path(), QDir(path()).absolutePath());
    EXPECT_EQ(DataFolder::file("settings.cfg"), QDir(path()).absoluteFilePath("settings.cfg"));
}

TEST_F(DataFolderTest, MissingOverrideFolderIsCreated) {
    const QString nested = path("a/b/c");
    qputenv("KOVRAT_DATA_DIR", QFile::encodeName(nested));
    EXPECT_EQ(DataFolder::path(), nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
}

TEST_F(DataFolderTest, WithoutOverrideUsesTheApplicationDataLocation) {
    qunsetenv("KOVRAT_DATA_DIR");
    // The platform and user decide the real location, so the checks below ask just for a non-empty
    // absolute path that differs from the temporary folder.
    const QString folder = DataFolder::path();
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_NE(folder, QDir(path()).absolutePath());
    EXPECT_TRUE(QFileInfo(folder).isAbsolute());
}

}  // namespace
