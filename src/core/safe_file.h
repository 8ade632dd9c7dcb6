#pragma once

#include <QByteArray>
#include <QString>

namespace kovrat {

// Crash-safe file replacement: the new content goes to a temporary file beside the target, which is flushed
// and synced to disk, then renamed over the target; the folder is synced after the rename. After a crash or
// a failed write the target holds either its old or its new content, never a mixture.
class SafeFile {
public:
    // Replaces `path` with `data`. On failure the target is untouched, the temporary file is removed and
    // `error` (when given) says what failed.
    static bool replace(const QString &path, const QByteArray &data, QString *error = nullptr);

    // Test hook: the next replace() stops with a write error after writing `bytes` bytes of the temporary
    // file, as a full disk or a power cut would. A negative value clears it.
    static void fail_next_write_after(qint64 bytes);
};

}  // namespace kovrat
