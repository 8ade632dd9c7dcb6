#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kovrat {

// Crash-safe file replacement: the new content goes to a temporary file beside the target, which is flushed
// and synced to disk, then renamed over the target; the folder is synced after the rename. After a crash or
// a failed write the target holds either its old or its new content, never a mixture.
class SafeFile {
public:
    // Replaces `path` with `data`. On failure the target is untouched, the temporary file is removed and the
    // failure says what failed.
    static Outcome replace(const QString &path, const QByteArray &data);

    // Renames `from` over `to` (an existing `to` is replaced atomically) and syncs the folder afterwards, so the
    // rename survives a power cut. Both must lie on the same file system.
    static Outcome move(const QString &from, const QString &to);

    // Moves a file that cannot be read out of the way, keeping it: "settings.cfg.bak" becomes
    // "settings.damaged-YYYYMMDD-HHMMSS.cfg.bak" beside it (UTC `stamp`; "-2", "-3", ... after the time when that
    // name is taken, so nothing is ever overwritten). Returns the new path, or an empty text when the file is
    // missing or could not be moved.
    static QString set_aside(const QString &path, const QDateTime &stamp);

    // Removes `path` and syncs its folder. A missing file counts as removed.
    static Outcome remove(const QString &path);

    // Test hook: the next replace() stops with a write error after writing `bytes` bytes of the temporary
    // file, as a full disk or a power cut would. A negative value clears it.
    static void fail_next_write_after(qint64 bytes);

    // Test hook: the `count`-th move() from now fails (1 = the next one), as a crash between two renames
    // would leave the files. Zero or less clears it.
    static void fail_move(int count);
};

}  // namespace kovrat
