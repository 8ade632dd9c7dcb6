/*
 * Runs a private PostgreSQL server through initdb and pg_ctl and hands out databases on it.
 * start() finds the programs, builds a data directory, picks a port and launches the server;
 * create_database() and stop() do nothing until that has succeeded, which `started` records. The
 * server's data, log and socket lie in one temporary folder, so the server has to end before that
 * folder goes.
 */
#include "support/postgres_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>

#include <pwd.h>
#include <unistd.h>

namespace kovrat::testing {
namespace {

bool as_root() { return ::geteuid() == 0; }

}  // namespace

PostgresInstance::~PostgresInstance() {
    // Runs before the members are destroyed, so the server is down before `folder` deletes its
    // data.
    stop();
}

QString PostgresInstance::binaries() {
    // With 14 and 16 installed, 16 is tried first, and 14 only when 16 lacks one of the two
    // programs.
    const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                                                        QDir::Name | QDir::Reversed);
    for (const QString &version : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        if (QFileInfo(bin + "/initdb").isExecutable() && QFileInfo(bin + "/pg_ctl").isExecutable()) return bin;
    }
    return {};
}

bool PostgresInstance::_run(const QString &program, const QStringList &arguments, QString *error) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (as_root()) {
        // The `--` keeps runuser from taking the program's own options, such as -D, for its own.
        process.start(QStringLiteral("runuser"), QStringList{"-u", "nobody", "--", program} + arguments);
    } else {
        process.start(program, arguments);
    }
    // waitForFinished() is false on the 60 s timeout and also when the program could not be
    // started.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error) *error = program + ": " + QString::fromLocal8Bit(process.readAll()).right(400);
        return false;
    }
    return true;
}

bool PostgresInstance::start(QString *error) {
    const QString bin = binaries();
    if (bin.isEmpty()) {
        if (error) *error = QStringLiteral("no PostgreSQL binaries");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        if (error) *error = QStringLiteral("no QPSQL driver");
        return false;
    }
    folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kovrat-pg-XXXXXX");
    if (!folder->isValid()) return false;
    if (as_root()) {
        const passwd *nobody = ::getpwnam("nobody");
        // The temporary folder is open to its owner alone, so without the new owner initdb could
        // not write there.
        if (!nobody || ::chown(QFile::encodeName(folder->path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            if (error) *error = QStringLiteral("cannot hand the folder to nobody");
            return false;
        }
    }
    const QString data = folder->filePath("data");
    if (!_run(bin + "/initdb", {"-D", data, "-A", "trust", "-U", "kovrat", "-E", "UTF8", "--no-sync"}, error)) {
        return false;
    }
    {
        // Port 0 lets the system pick a free port; the block closes the probe so that the server
        // can bind that port.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
        port = probe.serverPort();
    }
    // -k keeps the Unix socket in the temporary folder rather than a system directory this user
    // may not write to; -F turns fsync off.
    const QString options = QStringLiteral("-h 127.0.0.1 -p %1 -k %2 -F").arg(port).arg(folder->path());
    if (!_run(bin + "/pg_ctl", {"-D", data, "-o", options, "-l", folder->filePath("log"), "-w", "-t", "30", "start"},
              error)) {
        return false;
    }
    started = true;
    return true;
}

void PostgresInstance::stop() {
    if (!started) return;
    started = false;
    // Immediate mode skips the shutdown checkpoint, which is no loss for data about to be deleted.
    _run(binaries() + "/pg_ctl", {"-D", folder->filePath("data"), "-m", "immediate", "-w", "stop"}, nullptr);
}

QString PostgresInstance::create_database() {
    if (!started) return {};
    // The counter moves on even when creation fails, so one instance tries no name twice.
    const QString name = QStringLiteral("kovrat_test_%1").arg(++databases);
    const QString connection = QStringLiteral("kovrat-pg-admin-%1").arg(databases);
    bool created = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(port);
        admin.setUserName(QStringLiteral("kovrat"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open()) {
            QSqlQuery query(admin);
            created = query.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
            admin.close();
        }
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, hence the
    // block above.
    QSqlDatabase::removeDatabase(connection);
    return created ? QStringLiteral("postgresql://kovrat@127.0.0.1:%1/%2").arg(port).arg(name) : QString();
}

PostgresInstance *PostgresInstance::shared() {
    // Initialised once, so a failed start is remembered as null and not tried again.
    static std::unique_ptr<PostgresInstance> instance = [] {
        auto started = std::make_unique<PostgresInstance>();
        QString error;
        if (!started->start(&error)) {
            qWarning("PostgreSQL for tests not started: %s", qPrintable(error));
            return std::unique_ptr<PostgresInstance>();
        }
        return started;
    }();
    return instance.get();
}

}  // namespace kovrat::testing
