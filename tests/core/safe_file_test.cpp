/*
 * Checks that replacing, moving and removing files either succeeds completely or leaves the
 * earlier content in place. Each test works in a temporary data folder, and injected faults make a
 * chosen write or move fail. After a failure the tests look at the returned reason, the target and
 * any temporary files left behind.
 */
#include "core/base/safe_file.h"
#include "support/temp_data_dir.h"

#include <QDir>

using kovrat::Outcome;
using kovrat::SafeFile;

namespace {

class SafeFileTest : public kovrat::testing::TempDataDir {
protected:
    // Hidden files are listed too, so a temporary file with a leading dot is also found.
    // Subfolders are not searched.
    QStringList leftovers() const {
        return QDir(path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp"));
    }
};

TEST_F(SafeFileTest, ReplacesContentAndLeavesNoTemporaryFile) {
    write("settings.cfg", "old content");
    ASSERT_TRUE(SafeFile::replace(path("settings.cfg"), "new content"));
    EXPECT_EQ(read("settings.cfg"), "new content");
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SafeFileTest, CreatesMissingFileAndFolders) {
    // The folder "market" does not exist yet and has to be created along with the file.
    ASSERT_TRUE(SafeFile::replace(path("market/current.json"), "{}"));
    EXPECT_EQ(read("market/current.json"), "{}");
}

TEST_F(SafeFileTest, FailedWriteMidwayKeepsTheOldContent) {
    const QByteArray old_content = "the old settings, intact";
    const QByteArray new_content(64 * 1024, 'n');
    write("settings.cfg", old_content);

    // The new content is 65536 bytes, so the cuts run from before the first byte to 65535, one
    // byte short of complete.
    for (const qint64 cut : {qint64(0), qint64(1), qint64(4096), new_content.size() - 1}) {
        SCOPED_TRACE(cut);
        // Armed anew in each round, because a fault is used up by the write it hits.
        SafeFile::fail_next_write_after(cut);
        const Outcome replaced = SafeFile::replace(path("settings.cfg"), new_content);
        ASSERT_FALSE(replaced);
        EXPECT_FALSE(replaced.reason().isEmpty());
        EXPECT_EQ(read("settings.cfg"), old_content);
        EXPECT_TRUE(leftovers().isEmpty());
    }
    // The fault was for one write only.
    ASSERT_TRUE(SafeFile::replace(path("settings.cfg"), new_content));
    EXPECT_EQ(read("settings.cfg"), new_content);
}

TEST_F(SafeFileTest, FailedWriteOfNewFileLeavesNothing) {
    SafeFile::fail_next_write_after(3);
    EXPECT_FALSE(SafeFile::replace(path("fresh.json"), "0123456789"));
    // With no earlier content to keep, a failed write must not leave a partial target of 3 bytes.
    EXPECT_FALSE(QFile::exists(path("fresh.json")));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SafeFileTest, TargetThatIsAFolderFailsAndStaysAFolder) {
    // A folder in the target's place cannot be replaced by a file, which gives a failure without
    // an injected fault.
    ASSERT_TRUE(QDir(path()).mkdir("occupied"));
    const Outcome replaced = SafeFile::replace(path("occupied"), "data");
    ASSERT_FALSE(replaced);
    EXPECT_FALSE(replaced.reason().isEmpty());
    EXPECT_TRUE(QFileInfo(path("occupied")).isDir());
    EXPECT_TRUE(leftovers().isEmpty());
}

}  // namespace

TEST_F(SafeFileTest, MoveReplacesTargetAndRemoveForgetsMissingFiles) {
    write("incoming.tmp", "new");
    write("current.json", "old");
    const Outcome moved = SafeFile::move(path("incoming.tmp"), path("current.json"));
    ASSERT_TRUE(moved) << moved.reason().toStdString();
    EXPECT_EQ(read("current.json"), "new");
    EXPECT_FALSE(QFile::exists(path("incoming.tmp")));

    // A missing source fails before the target is touched, so "new" is still there.
    const Outcome absent = SafeFile::move(path("absent"), path("current.json"));
    ASSERT_FALSE(absent);
    EXPECT_FALSE(absent.reason().isEmpty());
    EXPECT_EQ(read("current.json"), "new");

    EXPECT_TRUE(SafeFile::remove(path("current.json")));
    EXPECT_FALSE(QFile::exists(path("current.json")));
    // Removing a file that is already gone counts as success.
    EXPECT_TRUE(SafeFile::remove(path("current.json")));
}

TEST_F(SafeFileTest, InjectedMoveFailureHitsOnlyTheCountedMove) {
    write("a", "a");
    write("b", "b");
    // Counted from one: the first move passes, the second fails and the third passes again.
    SafeFile::fail_move(2);
    EXPECT_TRUE(SafeFile::move(path("a"), path("a2")));
    EXPECT_FALSE(SafeFile::move(path("b"), path("b2")));
    EXPECT_EQ(read("b"), "b");
    EXPECT_TRUE(SafeFile::move(path("b"), path("b2")));
}
