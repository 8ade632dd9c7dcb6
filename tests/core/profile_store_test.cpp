/*
 * Checks that a settings document survives saving and loading when a write fails or a file on disk
 * is damaged. Three files take part: the main `settings.cfg`, its `.bak` copy and the `.tmp` file
 * that a save writes first. The tests put files in place by hand or through earlier saves, call
 * ProfileStore, then compare the bytes left on disk or the document loaded. A save goes from
 * temporary file to backup to main, and the two failure tests stop it at the first and the second
 * of these stages.
 */
#include "core/base/safe_file.h"
#include "core/records/profile_store.h"
#include "support/temp_data_dir.h"

using kovrat::ConfigDocument;
using kovrat::ProfileStore;
using kovrat::SafeFile;

namespace {

using Error = ConfigDocument::Error;

class ProfileStoreTest : public kovrat::testing::TempDataDir {
protected:
    // One key under `settings` gives the document a section, which sets it apart from the empty
    // and comment-only files used below.
    static ConfigDocument doc_with(const QString &key, const QVariant &value) {
        ConfigDocument doc;
        doc.set_value(QStringLiteral("settings"), key, value);
        return doc;
    }
    QString cfg() const { return path(QStringLiteral("settings.cfg")); }
};

TEST_F(ProfileStoreTest, SavingTwiceKeepsTheFirstContentInTheBackup) {
    const ConfigDocument first = doc_with(QStringLiteral("music"), 0.2);
    const ConfigDocument second = doc_with(QStringLiteral("music"), 0.9);
    ASSERT_EQ(ProfileStore::save(first, cfg()), Error::OK);
    EXPECT_FALSE(QFile::exists(cfg() + ".bak"));  // there was nothing to back up
    // The backup takes what the main file held before this save, so main now has 0.9 and the
    // backup 0.2.
    ASSERT_EQ(ProfileStore::save(second, cfg()), Error::OK);
    EXPECT_EQ(read("settings.cfg"), second.text().toUtf8());
    EXPECT_EQ(read("settings.cfg.bak"), first.text().toUtf8());
    EXPECT_FALSE(QFile::exists(cfg() + ".tmp"));

    ConfigDocument loaded;
    ASSERT_EQ(ProfileStore::load_cfg(loaded, cfg()), Error::OK);
    EXPECT_TRUE(loaded == second);
}

TEST_F(ProfileStoreTest, MainFileWithoutSectionsOrDamagedLoadsTheBackup) {
    const ConfigDocument good = doc_with(QStringLiteral("music"), 0.4);
    write("settings.cfg.bak", good.text().toUtf8());
    // The first two contents have no section and the third has a key without a value. Loading one
    // of them as a valid empty document would hide the 0.4 in the backup.
    for (const QByteArray &main : {QByteArray(), QByteArray("; nothing\n"), QByteArray("[settings]\nmusic=\n")}) {
        SCOPED_TRACE(main.toStdString());
        write("settings.cfg", main);
        ConfigDocument loaded;
        EXPECT_EQ(ProfileStore::load_cfg(loaded, cfg()), Error::OK);
        EXPECT_TRUE(loaded == good);
    }
}

TEST_F(ProfileStoreTest, MainFileCutAtALineEndLoadsTheBackupAndTheNextSaveKeepsIt) {
    ConfigDocument good = doc_with(QStringLiteral("music"), 0.4);
    good.set_value(QStringLiteral("settings"), QStringLiteral("sfx"), 0.7);
    write("settings.cfg.bak", good.text().toUtf8());
    // The main copy lost its last lines, exactly at a line end: it still parses as a valid shorter file.
    const QByteArray full = good.text().toUtf8();
    // Drops everything from `sfx=` on. A loader that accepted any file that parses would return a
    // document without sfx, and the comparison with `good` would fail.
    write("settings.cfg", full.left(full.indexOf("sfx=")));
    ConfigDocument loaded;
    ASSERT_EQ(ProfileStore::load_cfg(loaded, cfg()), Error::OK);
    EXPECT_TRUE(loaded == good);

    // Saving over it keeps the good backup rather than copying the cut file over it.
    ASSERT_EQ(ProfileStore::save(doc_with(QStringLiteral("music"), 0.9), cfg()), Error::OK);
    EXPECT_EQ(read("settings.cfg.bak"), full);
}

TEST_F(ProfileStoreTest, NeitherFileGivesTheBackupsNotFound) {
    // The backup is the last place to look, so its error is the one returned, and the document
    // must stay empty.
    ConfigDocument loaded;
    EXPECT_EQ(ProfileStore::load_cfg(loaded, cfg()), Error::NOT_FOUND);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(ProfileStoreTest, EmptyMainFileNeverReplacesAGoodBackup) {
    const ConfigDocument good = doc_with(QStringLiteral("music"), 0.4);
    write("settings.cfg.bak", good.text().toUtf8());
    write("settings.cfg", "");
    // An empty main file is not worth backing up: copying it would destroy the 0.4, the one good
    // copy left.
    ASSERT_EQ(ProfileStore::save(doc_with(QStringLiteral("music"), 0.5), cfg()), Error::OK);
    EXPECT_EQ(read("settings.cfg.bak"), good.text().toUtf8());
}

TEST_F(ProfileStoreTest, FailingTemporaryWriteLeavesMainAndBackupUnchanged) {
    ASSERT_EQ(ProfileStore::save(doc_with(QStringLiteral("music"), 0.1), cfg()), Error::OK);
    // The second save is needed so that both files exist before the failure: main holds 0.2 and
    // the backup 0.1.
    ASSERT_EQ(ProfileStore::save(doc_with(QStringLiteral("music"), 0.2), cfg()), Error::OK);
    const QByteArray main = read("settings.cfg");
    const QByteArray backup = read("settings.cfg.bak");

    // Must come after the two good saves, because it hits the next write, which is the temporary
    // file of the save below.
    SafeFile::fail_next_write_after(5);
    EXPECT_EQ(ProfileStore::save(doc_with(QStringLiteral("music"), 0.3), cfg()), Error::CANT_WRITE);
    EXPECT_EQ(read("settings.cfg"), main);
    EXPECT_EQ(read("settings.cfg.bak"), backup);
}

TEST_F(ProfileStoreTest, FailingBackupWriteLeavesTheNewContentOnlyInTheTemporaryFile) {
    ASSERT_EQ(ProfileStore::save(doc_with(QStringLiteral("music"), 0.1), cfg()), Error::OK);
    const QByteArray main = read("settings.cfg");
    // A directory under the backup's name blocks that step after the temporary file is written.
    // Main must still hold 0.1, while 0.7 can be recovered from the `.tmp` file.
    ASSERT_TRUE(QDir(path()).mkdir("settings.cfg.bak"));  // the backup cannot be replaced
    const ConfigDocument next = doc_with(QStringLiteral("music"), 0.7);
    EXPECT_NE(ProfileStore::save(next, cfg()), Error::OK);
    EXPECT_EQ(read("settings.cfg"), main);
    EXPECT_EQ(read("settings.cfg.tmp"), next.text().toUtf8());
}

TEST_F(ProfileStoreTest, UpdateLoadRefusesWhenUnreadableSettingsWouldBeLost) {
    struct Case {
        const char *name;
        QByteArray main;      // empty name: no file
        QByteArray backup;
        // Tells a missing file from an empty one, since the byte arrays of both are empty.
        bool main_present;
        bool backup_present;
        // Whether load_for_update must return OK, meaning that a following save would not wipe out
        // settings that could not be read.
        bool writable;
    };
    const QByteArray good = doc_with(QStringLiteral("music"), 0.4).text().toUtf8();
    // The two short main files mark the border. `; kovrat-con` breaks off inside the first line
    // and counts like an empty file, so writing is allowed. A complete first line with nothing
    // after it counts as lost settings and is refused unless a good backup exists.
    const Case cases[] = {
        {"no files", {}, {}, false, false, true},
        {"good main", good, {}, true, false, true},
        {"empty main, no backup", "", {}, true, false, true},
        {"main cut inside its first line, no backup", "; kovrat-con", {}, true, false, true},
        {"main of one line cut at its end, no backup", "; kovrat-config 1\n", {}, true, false, false},
        {"damaged main, good backup", "[s]\nk=[", good, true, true, true},
        {"damaged main, no backup", "[s]\nk=[", {}, true, false, false},
        {"damaged main, damaged backup", "[s]\nk=[", "[x", true, true, false},
        {"no main, damaged backup", {}, "[x", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so files from the previous case have to go first.
        QFile::remove(cfg());
        QFile::remove(cfg() + ".bak");
        if (c.main_present) write("settings.cfg", c.main);
        if (c.backup_present) write("settings.cfg.bak", c.backup);
        ConfigDocument doc;
        const Error result = ProfileStore::load_for_update(doc, cfg());
        // Compares only success with refusal; which error is returned is left open.
        EXPECT_EQ(result == Error::OK, c.writable);
    }
}

}  // namespace
