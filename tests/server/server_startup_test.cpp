/*
 * Starts the real server executable on data folders it cannot use and checks its exit code and
 * printed text, then breaks a table under a server in this process and checks what the failed
 * write logs. In each startup case the folder is made and opened to other users, then spoiled by
 * the case's own prepare, and the server is started last, so that it meets the damage as it
 * starts. Root is not held back by file permissions, so when the tests run as root the server is
 * started through setpriv as another user where that is possible.
 */
#include "core/base/log.h"
#include "server/faces/setup_face.h"
#include "server/game_server.h"
#include "server/in_process_server_test.h"
#include "support/server_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kovrat::server {
namespace {

// exit_code stays -1 when the server was still running and had to be killed. An exit status on
// Unix lies between 0 and 255, so -1 cannot be mistaken for one.
struct Outcome {
    int exit_code = -1;
    QString printed;
};

// Options for setpriv. The supplementary groups are dropped along with the user and group, as
// those inherited from root could still open files to the process.
const QStringList AS_NOBODY{"--reuid=65534", "--regid=65534", "--clear-groups"};

// Whether this test runs as root and the user nobody can run the server executable where it was built.
bool as_nobody() {
    // A static is set on the first call only, so setpriv is tried at most once however many cases
    // ask. Another user than root cannot switch users, which makes the answer false at once.
    static const bool possible = [] {
        if (geteuid() != 0) return false;
        QProcess check;
        check.start(QStringLiteral("setpriv"), AS_NOBODY + QStringList{"test", "-x", testing::ServerProcess::executable()});
        // waitForFinished is false when setpriv is not installed or takes over 5 seconds. The exit
        // code means something only after a normal exit, and is 0 when `test -x` finds the
        // executable can be run.
        return check.waitForFinished(5000) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
    }();
    return possible;
}

// The real executable on `folder`, as the user nobody when this test runs as root (root writes anywhere, so a
// folder it may not write is only one to another user). Waits until it exits or seems to serve.
Outcome run_server(const QString &folder) {
    QProcess process;
    // Standard output and error come back as one text, so the message is found whichever of them
    // the server writes to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose free ports, so a port in use cannot be what ends the start.
    QStringList arguments{"--port", "0", "--release-port", "0", "--data", folder};
    if (as_nobody()) {
        // The executable goes in front first and the setpriv options in front of that, which
        // gives: setpriv, its options, the executable, the server's own arguments.
        arguments.prepend(testing::ServerProcess::executable());
        arguments = AS_NOBODY + arguments;
        process.start(QStringLiteral("setpriv"), arguments);
    } else {
        process.start(testing::ServerProcess::executable(), arguments);
    }
    Outcome outcome;
    if (!process.waitForFinished(8000)) {
        // The second wait lets the killed process end, so that readAll gets what it had printed.
        process.kill();
        process.waitForFinished(2000);
        outcome.printed = QString::fromUtf8(process.readAll());
        return outcome;  // still running: it started
    }
    outcome.exit_code = process.exitCode();
    outcome.printed = QString::fromUtf8(process.readAll());
    return outcome;
}

TEST(ServerStartupTest, AFolderOrDatabaseItCannotUseEndsTheStartWithOneLineNamingIt) {
    struct Case {
        const char *name;
        std::function<void(const QString &folder)> prepare;
        const char *cause;
        // Set for a case that rests on file permissions, which do not stop root.
        bool needs_another_user = false;
    };
    const std::vector<Case> cases = {
        {"another file in the database's place",
         [](const QString &folder) {
             // 4096 times 'x' has no SQLite header, so the file is there and readable but is no
             // database.
             QFile file(QDir(folder).filePath("kovrat-server.sqlite"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, 'x'));
         },
         "is not an SQLite database"},
        {"a migration that cannot apply",
         [](const QString &folder) {
             // Opening applies and records the migrations. With the records from version 5 on
             // deleted, the next start takes them as not yet applied and runs migration 5 on
             // tables that already have its changes.
             ServerDatabase database;
             ASSERT_TRUE(database.open(QDir(folder).filePath("kovrat-server.sqlite")));
             QSqlQuery forget(database.connection());
             ASSERT_TRUE(forget.exec("DELETE FROM schema_migrations WHERE version >= 5"));
         },
         "migration 5 failed: "},
        {"a read-only data folder",
         [](const QString &folder) {
             {
                 // The inner block ends the database object before the folder loses its write
                 // permission. SQLite makes its journal files beside the database, so a folder
                 // without that permission stops writes even though the file itself is made
                 // writable below.
                 ServerDatabase database;
                 ASSERT_TRUE(database.open(QDir(folder).filePath("kovrat-server.sqlite")));
             }
             QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
         },
         "cannot be written", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_another_user && geteuid() == 0 && !as_nobody()) {
            std::printf("skipped: %s (root writes anywhere, and nobody cannot run the server here)\n", c.name);
            continue;
        }
        QTemporaryDir temporary;
        ASSERT_TRUE(temporary.isValid());
        const QString folder = temporary.filePath("data");
        ASSERT_TRUE(QDir().mkpath(folder));
        // QTemporaryDir makes a folder for its owner only. Without these rights the other user
        // could not pass through it to reach the data folder inside.
        QFile::setPermissions(temporary.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                    QFileDevice::ReadOther | QFileDevice::ExeOther);
        QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOther | QFileDevice::ExeOther |
                                          QFileDevice::WriteOther);
        c.prepare(folder);
        // An ASSERT inside prepare returns from that lambda only, so the test has to stop itself
        // here.
        if (HasFatalFailure()) return;
        // The file belongs to the user running the tests. Opening it to others leaves the damage
        // done by prepare as the only reason to fail.
        QFile::setPermissions(QDir(folder).filePath("kovrat-server.sqlite"),
                              QFile::permissions(QDir(folder).filePath("kovrat-server.sqlite")) | QFileDevice::ReadOther |
                                  QFileDevice::WriteOther);
        const Outcome outcome = run_server(folder);
        EXPECT_EQ(outcome.exit_code, 1) << outcome.printed.toStdString();
        EXPECT_TRUE(outcome.printed.startsWith("kovrat-server: ")) << outcome.printed.toStdString();
        EXPECT_TRUE(outcome.printed.contains(folder)) << outcome.printed.toStdString();
        EXPECT_TRUE(outcome.printed.contains(c.cause)) << outcome.printed.toStdString();
        EXPECT_FALSE(outcome.printed.contains("listening")) << outcome.printed.toStdString();
        EXPECT_EQ(outcome.printed.trimmed().count('\n'), 0) << "one line";
        // Deleting files needs write permission on their folder, so it is given back before
        // QTemporaryDir removes everything.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

class ServerWriteFailureTest : public InProcessServerTest {};

TEST_F(ServerWriteFailureTest, AWriteThatFailsWhileServingLeavesOneLogLine) {
    QStringList lines;
    Log::set_sink([&](const QString &line) { lines.append(line); });
    QSqlQuery drop(server.database().connection());
    ASSERT_TRUE(drop.exec("DROP TABLE setup_codes"));
    // Starts as a non-empty text, so that finding it empty proves issue_code ran and reported the
    // failure through its result.
    QString code = QStringLiteral("unset");
    server.worker().run([&] { code = server.setup_face().issue_code(); });
    EXPECT_TRUE(code.isEmpty());
    Log::set_sink({});
    ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.first().startsWith("KOVRAT store_write_failed statement=INSERT_INTO_setup_codes"))
        << lines.first().toStdString();
}

}  // namespace
}  // namespace kovrat::server
