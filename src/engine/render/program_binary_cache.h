#pragma once

#include <QByteArray>
#include <QOpenGLExtraFunctions>
#include <QString>

namespace kovrat {

// Linked GL programs kept on disk between runs, so that a start with a warm cache skips the driver's compile
// and link. One file per program and pass, named by a hash of that key; the file records the driver that made
// it (vendor, renderer, GL and GLSL versions) and a digest of the two sources, and is refused (then rebuilt and
// written anew) when either differs from the running one, when its own checksum fails, or when the driver
// refuses the binary. A cache without a folder does nothing.
class ProgramBinaryCache {
public:
    struct Counts {
        int hits = 0;      // programs taken from disk
        int misses = 0;    // no file for the key
        int refused = 0;   // a file that did not fit (stale driver or source, damaged, or refused by the driver)
        int stored = 0;    // binaries written after a compile
    };

    explicit ProgramBinaryCache(QString folder = QString());

    // The program's cache: the folder the application names at start-up (the user data folder's shader cache);
    // none until then, so tests and tools never write into a user's folder unless they ask.
    static ProgramBinaryCache *shared();
    static void set_shared_folder(const QString &folder);

    bool enabled() const { return !_folder.isEmpty(); }
    const QString &folder() const { return _folder; }
    const Counts &counts() const { return _counts; }

    // The text that identifies the current context's driver; a binary made under another is never loaded.
    static QByteArray driver_identity(QOpenGLExtraFunctions &gl);
    // The digest of a program's two sources.
    static QByteArray source_digest(const QString &vertex, const QString &fragment);

    // Loads the binary for `key` into `program` (created, not linked); true when it linked from the cache.
    bool load(QOpenGLExtraFunctions &gl, GLuint program, const QString &key, const QByteArray &source_digest);
    // Writes the linked `program`'s binary for `key` (a failed write only costs the next start a compile).
    void store(QOpenGLExtraFunctions &gl, GLuint program, const QString &key, const QByteArray &source_digest);

    QString file_for(const QString &key) const;

private:
    QString _folder;
    Counts _counts;
};

}  // namespace kovrat
