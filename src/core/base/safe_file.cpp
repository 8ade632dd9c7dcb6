/*
 * Replaces, moves and removes files so that a finished change outlasts a power cut: after the
 * rename or unlink the parent folder is synced too, because the directory entry lives there.
 * replace() writes and syncs a temporary file first, while set_aside() picks a free name and hands
 * over to move(). Failures carry the step and the errno text. The two counters below are state
 * shared by all callers, and each disarms itself once its failure has fired.
 */
#include "core/base/safe_file.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovrat {
namespace {

qint64 injected_failure_after = -1;
int moves_until_failure = 0;

// Reads errno, so it must run before any other call that may change it.
QString system_error(const char *step) {
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

// Loops because write() may take fewer bytes than asked or be interrupted by a signal. A `limit`
// below the data size writes that many bytes and then fails: limit 10 with 100 bytes leaves 10 in
// the file. A negative limit means none.
bool write_all(int fd, const QByteArray &data, qint64 limit) {
    const char *cursor = data.constData();
    qint64 left = data.size();
    if (limit >= 0 && limit < left) {
        left = limit;
    }
    while (left > 0) {
        const ssize_t written = ::write(fd, cursor, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        cursor += written;
        left -= written;
    }
    if (limit >= 0 && limit < data.size()) {
        // Callers build their message from errno, so the simulated failure sets it as a full disk
        // would.
        errno = ENOSPC;
        return false;
    }
    return true;
}

void sync_folder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

void SafeFile::fail_next_write_after(qint64 bytes) {
    injected_failure_after = bytes;
}

void SafeFile::fail_move(int count) {
    moves_until_failure = count > 0 ? count : 0;
}

Outcome SafeFile::move(const QString &from, const QString &to) {
    // With a count of 2 the first call lowers it to 1 and goes on; the second reaches 0 and fails
    // before touching any file.
    if (moves_until_failure > 0 && --moves_until_failure == 0) {
        return Failure{QStringLiteral("rename: injected failure")};
    }
    const QFileInfo target(to);
    if (::rename(QFile::encodeName(QFileInfo(from).absoluteFilePath()).constData(),
                 QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        return Failure{system_error("rename")};
    }
    sync_folder(target.absolutePath());
    return Done{};
}

QString SafeFile::set_aside(const QString &path, const QDateTime &stamp) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return QString();
    }
    const QString stem = info.dir().filePath(info.baseName() + QStringLiteral(".damaged-") +
                                             stamp.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString suffix = info.completeSuffix().isEmpty() ? QString() : QLatin1Char('.') + info.completeSuffix();
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString target = stem + (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt)) + suffix;
        // move() would replace an existing file, so taken names are skipped; after 99 tries the
        // file stays where it is.
        if (QFileInfo::exists(target)) {
            continue;
        }
        return move(path, target) ? target : QString();
    }
    return QString();
}

Outcome SafeFile::remove(const QString &path) {
    const QFileInfo target(path);
    if (::unlink(QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        if (errno == ENOENT) {
            return Done{};
        }
        return Failure{system_error("remove")};
    }
    sync_folder(target.absolutePath());
    return Done{};
}

Outcome SafeFile::replace(const QString &path, const QByteArray &data) {
    // Taken and cleared before anything can return, so the hook affects one call only.
    const qint64 limit = injected_failure_after;
    injected_failure_after = -1;

    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder)) {
        return Failure{QStringLiteral("cannot create folder %1").arg(folder)};
    }
    QByteArray temp_path = QFile::encodeName(target.absoluteFilePath() + QStringLiteral(".tmpXXXXXX"));
    // mkstemp writes the chosen name into `temp_path` and creates the file for its owner alone;
    // fchmod then widens the mode.
    const int fd = ::mkstemp(temp_path.data());
    if (fd < 0) {
        return Failure{system_error("create temporary file")};
    }
    ::fchmod(fd, 0644);
    const bool written = write_all(fd, data, limit);
    // The message is built here because close() and unlink() below may overwrite errno.
    const QString write_error = written ? QString() : system_error("write");
    const bool synced = written && ::fsync(fd) == 0;
    const QString sync_error = synced || !written ? QString() : system_error("fsync");
    ::close(fd);
    if (!written || !synced) {
        ::unlink(temp_path.constData());
        return Failure{written ? sync_error : write_error};
    }
    if (::rename(temp_path.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const QString reason = system_error("rename");
        ::unlink(temp_path.constData());
        return Failure{reason};
    }
    sync_folder(folder);
    return Done{};
}

}  // namespace kovrat
