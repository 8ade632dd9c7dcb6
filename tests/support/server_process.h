#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace kovrat::testing {

// The real kovrat-server for a test: its own process on 127.0.0.1 with free ports and a fresh data folder
// (so a fresh database), stopped when the object goes. start() waits for the server's "listening" line, not
// for a fixed time.
//
//   ServerProcess server;
//   ASSERT_TRUE(server.start());
//   request.get(server.url("/healthz"), ...);
class ServerProcess {
public:
    ServerProcess();
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts the server with `extra_arguments` after its ports and data folder. False (with the reason in
    // output()) when it does not come up within a few seconds.
    bool start(const QStringList &extra_arguments = {});
    void stop();
    // Ends the server at once with SIGKILL, as a crash would: nothing of it runs after this.
    void kill();
    // Asks the server to stop with SIGTERM, as an operator or a service manager does, and returns at once.
    void terminate();
    // Waits up to `ms` for the server to end by itself: its exit code, or -1 when it crashed or is still running.
    int wait_for_exit(int ms);
    bool running() const;

    quint16 port() const { return game_port; }
    quint16 release_port() const { return release_origin_port; }
    // "http://127.0.0.1:<port>", without a trailing "/".
    QString origin() const;
    QString release_origin() const;
    QUrl url(const QString &path) const;
    QUrl release_url(const QString &path) const;

    // The data folder (it holds the database, kovrat-server.sqlite); files put here before start() are seen.
    QString data_folder() const { return folder.path(); }
    QString database_file() const;
    // The sign-in code in the newest message of the server's mail outbox ("" when there is none).
    QString last_mailed_code() const;
    QString output() const { return printed; }

    static QString executable();

private:
    QTemporaryDir folder;
    QProcess process;
    QString printed;
    quint16 game_port = 0;
    quint16 release_origin_port = 0;
};

}  // namespace kovrat::testing
