/*
 * Gives the benchmarks one shared QApplication and a kovrat-server process of their own. The
 * application is created during static initialisation and kept until the process ends.
 * BenchServer::start launches the server on free ports, reads their numbers from its output and
 * turns them into origins; the destructor stops the process.
 */
#include "bench_support.h"

#include "platform/headless_platform.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kovrat::bench {

QApplication &application() {
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives.
    static int argc = 1;
    static char name[] = "kovrat_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        HeadlessPlatform::ensure_runtime_folder();
        return new QApplication(argc, argv);
    }();
    return *app;
}

namespace {
[[maybe_unused]] const bool application_made_before_main = (application(), true);
}  // namespace

BenchServer::~BenchServer() {
    process.terminate();
    process.waitForFinished(3000);
}

bool BenchServer::start(bool release_package, const QString &database) {
    if (release_package) {
        QDir(folder.path()).mkpath(QStringLiteral("release"));
        QFile package(QDir(folder.path()).filePath(QStringLiteral("release/kovrat.apk")));
        if (!package.open(QIODevice::WriteOnly) || package.write(QByteArray(1 << 20, 'k')) != (1 << 20)) return false;
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{"--port", "0", "--release-port", "0", "--data", folder.path()};
    if (!database.isEmpty()) arguments << "--database" << database;
    process.start(QStringLiteral(KOVRAT_SERVER_EXECUTABLE), arguments);
    static const QRegularExpression listening(QStringLiteral("port=(\\d+) release_port=(\\d+)"));
    QString printed;
    const QDeadlineTimer deadline(10000);
    // A server that exits early ends the wait before the 10 s are up.
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        // Output may come in pieces, so it gathers in `printed` and the pattern is tried on the
        // whole: "port=4001 release_port=4002" gives both origins.
        printed += QString::fromUtf8(process.readAll());
        const auto match = listening.match(printed);
        if (match.hasMatch()) {
            origin = QStringLiteral("http://127.0.0.1:") + match.captured(1);
            release_origin = QStringLiteral("http://127.0.0.1:") + match.captured(2);
            return true;
        }
    }
    output = printed + process.errorString();
    return false;
}

}  // namespace kovrat::bench
