#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kovrat::testing {

// A throw-away PostgreSQL server for the tests that run the server's storage on it: initdb in a temporary
// folder, pg_ctl on a free loopback port, trust authentication for the user "kovrat", stopped (immediately) and
// deleted with the object. As root the two programs run as the user "nobody", which PostgreSQL requires.
// shared() starts one per test executable on first use; null when the binaries are missing or it fails.
class PostgresInstance {
public:
    PostgresInstance() = default;
    ~PostgresInstance();
    PostgresInstance(const PostgresInstance &) = delete;
    PostgresInstance &operator=(const PostgresInstance &) = delete;

    bool start(QString *error = nullptr);
    void stop();

    // A new empty database; its postgresql:// address, "" on failure.
    QString create_database();

    static QString binaries();  // the folder holding initdb and pg_ctl, "" when none
    static PostgresInstance *shared();

private:
    bool _run(const QString &program, const QStringList &arguments, QString *error);

    std::unique_ptr<QTemporaryDir> folder;
    quint16 port = 0;
    int databases = 0;
    bool started = false;
};

}  // namespace kovrat::testing
