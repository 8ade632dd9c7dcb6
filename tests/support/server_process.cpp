/*
 * Runs the server executable as a child process and learns its two ports from what it prints.
 * start() asks for port 0 twice and gathers output in `printed` until the listening line names the
 * real ports. stop() and kill() end the process and reset the ports to 0, while terminate() only
 * sends the signal and leaves the waiting to wait_for_exit(). The data folder lives as long as the
 * object, so a second start() finds the files of the first.
 */
#include "support/server_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kovrat::testing {

ServerProcess::ServerProcess() = default;

ServerProcess::~ServerProcess() {
    stop();
}

QString ServerProcess::executable() {
    return QStringLiteral(KOVRAT_SERVER_EXECUTABLE);
}

bool ServerProcess::start(const QStringList &extra_arguments) {
    // A QProcess cannot be started while it runs, so a repeated start() is a restart.
    stop();
    printed.clear();
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(executable(), QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                            QStringLiteral("--release-port"), QStringLiteral("0"),
                                            QStringLiteral("--data"), folder.path()} +
                                    extra_arguments);
    if (!process.waitForStarted(5000)) {
        printed = QStringLiteral("cannot start ") + executable();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("KOVRAT server listening port=(\\d+) release_port=(\\d+)"));
    // The 10 seconds cover the whole wait: each read gets only what is left of them.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        printed += QString::fromUtf8(process.readAll());
        // Matches all output so far, since the line may arrive in pieces.
        const QRegularExpressionMatch match = listening.match(printed);
        if (match.hasMatch()) {
            game_port = static_cast<quint16>(match.captured(1).toUInt());
            release_origin_port = static_cast<quint16>(match.captured(2).toUInt());
            return true;
        }
    }
    // Picks up the last words of a server that ended early, so output() can show why.
    printed += QString::fromUtf8(process.readAll());
    stop();
    return false;
}

void ServerProcess::stop() {
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        // A server that ignores the request for 3 seconds is killed, so that a test does not hang
        // on it.
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    game_port = 0;
    release_origin_port = 0;
}

void ServerProcess::kill() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
    game_port = 0;
    release_origin_port = 0;
}

void ServerProcess::terminate() {
    if (process.state() != QProcess::NotRunning) process.terminate();
}

int ServerProcess::wait_for_exit(int ms) {
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(ms)) return -1;
    // Adds what the server printed while shutting down, so output() is complete after its exit.
    printed += QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool ServerProcess::running() const {
    return process.state() == QProcess::Running;
}

QString ServerProcess::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(game_port);
}

QString ServerProcess::release_origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(release_origin_port);
}

QUrl ServerProcess::url(const QString &path) const {
    return QUrl(origin() + path);
}

QUrl ServerProcess::release_url(const QString &path) const {
    return QUrl(release_origin() + path);
}

QString ServerProcess::database_file() const {
    return QDir(folder.path()).filePath(QStringLiteral("kovrat-server.sqlite"));
}

QString ServerProcess::last_mailed_code() const {
    const QDir outbox(QDir(folder.path()).filePath(QStringLiteral("outbox")));
    // QDir::Time sorts the newest file first.
    const QFileInfoList files = outbox.entryInfoList({QStringLiteral("*.eml")}, QDir::Files, QDir::Time);
    if (files.isEmpty()) return {};
    QFile file(files.first().filePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Without a match captured(1) is empty, so a message lacking the header gives "" too.
    return QRegularExpression(QStringLiteral("X-Kovrat-Code: (\\d+)")).match(QString::fromUtf8(file.readAll())).captured(1);
}

}  // namespace kovrat::testing
