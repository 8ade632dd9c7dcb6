#pragma once

#include <QApplication>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kovrat::bench {

// The one application object of the whole benchmark run (every benchmark shares one executable): a QApplication,
// since the boot, shell and kit benchmarks show widgets, made before main() so no benchmark makes a plainer one
// first. It runs offscreen only when there is no display at all: the render benchmarks need the display's GL.
QApplication &application();

// kovrat-server of this build on free loopback ports, with a fresh data folder; stopped with the object.
class BenchServer {
public:
    BenchServer() = default;
    // The data folder made from `folder_template` (a QTemporaryDir template), e.g. on memory-backed storage.
    explicit BenchServer(const QString &folder_template) : folder(folder_template) {}
    ~BenchServer();
    // Starts it and waits for its "listening" line; with `release_package` the data folder holds a package for the
    // release face to describe. False (with what it printed in `output`) when it did not come up in 10 s.
    // `database`: a postgresql:// address for the server's storage in place of the data folder's SQLite file.
    bool start(bool release_package = false, const QString &database = QString());

    QTemporaryDir folder;
    QProcess process;
    QString origin;
    QString release_origin;
    QString output;
};

}  // namespace kovrat::bench
