/*
 * Saves linked program binaries to disk and links later programs from them, refusing a file unless
 * everything recorded in it fits. A caller tries `load` first and, when that returns false,
 * compiles from source and hands the linked program to `store`. Both functions share one file
 * layout, so a field added or moved in one must change in the other, along with the format
 * version. GL calls go through the caller's functions, so a context must be current.
 */
#include "engine/render/program_binary_cache.h"

#include "core/base/log.h"
#include "core/base/safe_file.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include <memory>

namespace kovrat {

namespace {

constexpr quint32 MAGIC = 0x4b565042;  // "KVPB"
constexpr quint32 FORMAT_VERSION = 1;
// A program binary larger than this is not ours to load: llvmpipe's are a few hundred KiB at most.
constexpr qint64 MAX_FILE_BYTES = 16 * 1024 * 1024;

// Built on first use with no folder, hence disabled. Naming a folder replaces the whole object, so
// its counts restart at zero and pointers taken from `shared` earlier no longer hold.
std::unique_ptr<ProgramBinaryCache> &shared_cache() {
    static std::unique_ptr<ProgramBinaryCache> cache = std::make_unique<ProgramBinaryCache>();
    return cache;
}

QByteArray gl_text(QOpenGLExtraFunctions &gl, GLenum name) {
    // glGetString returns null on error, which becomes an empty field here.
    const auto *text = reinterpret_cast<const char *>(gl.glGetString(name));
    return text ? QByteArray(text) : QByteArray();
}

QByteArray checksum(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

}  // namespace

ProgramBinaryCache::ProgramBinaryCache(QString folder) : _folder(std::move(folder)) {}

ProgramBinaryCache *ProgramBinaryCache::shared() {
    return shared_cache().get();
}

void ProgramBinaryCache::set_shared_folder(const QString &folder) {
    shared_cache() = std::make_unique<ProgramBinaryCache>(folder);
}

QByteArray ProgramBinaryCache::driver_identity(QOpenGLExtraFunctions &gl) {
    return gl_text(gl, GL_VENDOR) + '\n' + gl_text(gl, GL_RENDERER) + '\n' + gl_text(gl, GL_VERSION) + '\n' +
           gl_text(gl, GL_SHADING_LANGUAGE_VERSION);
}

QByteArray ProgramBinaryCache::source_digest(const QString &vertex, const QString &fragment) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(vertex.toUtf8());
    // The zero byte marks where the vertex source ends: without it "ab" + "c" and "a" + "bc" would
    // give the same digest.
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(fragment.toUtf8());
    return hash.result();
}

QString ProgramBinaryCache::file_for(const QString &key) const {
    // Hashing turns a key with slashes in it into one flat file name. 32 of the 64 hex digits are
    // kept, which is 128 bits; `load` still compares the full key stored inside.
    const QByteArray name = checksum(key.toUtf8()).toHex().left(32);
    return QDir(_folder).filePath(QString::fromLatin1(name) + QStringLiteral(".glbin"));
}

bool ProgramBinaryCache::load(QOpenGLExtraFunctions &gl, GLuint program, const QString &key,
                              const QByteArray &digest) {
    if (!enabled()) {
        return false;
    }
    QFile file(file_for(key));
    if (!file.exists()) {
        ++_counts.misses;
        return false;
    }
    // The size is checked before reading, so an oversized file is never pulled into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_FILE_BYTES) {
        ++_counts.refused;
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The last 32 bytes are the checksum of everything before them: a torn or damaged file is refused whole.
    if (bytes.size() < 32 || checksum(bytes.left(bytes.size() - 32)) != bytes.right(32)) {
        ++_counts.refused;
        return false;
    }
    QDataStream in(bytes.left(bytes.size() - 32));
    quint32 magic = 0, version = 0, format = 0;
    QByteArray stored_key, driver, stored_digest, binary;
    in >> magic >> version >> stored_key >> driver >> stored_digest >> format >> binary;
    if (in.status() != QDataStream::Ok || magic != MAGIC || version != FORMAT_VERSION ||
        stored_key != key.toUtf8() || driver != driver_identity(gl) || stored_digest != digest || binary.isEmpty()) {
        ++_counts.refused;
        return false;
    }
    gl.glProgramBinary(program, format, binary.constData(), GLsizei(binary.size()));
    GLint ok = 0;
    // glProgramBinary returns nothing; whether the driver took the binary shows only in the link
    // status.
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        ++_counts.refused;
        return false;
    }
    ++_counts.hits;
    return true;
}

void ProgramBinaryCache::store(QOpenGLExtraFunctions &gl, GLuint program, const QString &key,
                               const QByteArray &digest) {
    if (!enabled()) {
        return;
    }
    GLint length = 0;
    gl.glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || length > MAX_FILE_BYTES) {
        return;
    }
    QByteArray binary(length, Qt::Uninitialized);
    GLenum format = 0;
    GLsizei written = 0;
    gl.glGetProgramBinary(program, length, &written, &format, binary.data());
    if (written <= 0) {
        return;
    }
    // The driver may write fewer bytes than it announced, and the rest of the buffer is
    // uninitialised.
    binary.truncate(written);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << MAGIC << FORMAT_VERSION << key.toUtf8() << driver_identity(gl) << digest << quint32(format) << binary;
    }
    // Appended after the stream has closed, so it covers every field: 1000 bytes of fields make a
    // file of 1032.
    bytes += checksum(bytes);
    if (!QDir().mkpath(_folder)) {
        Log::event(QStringLiteral("shader_cache_write_failed"), {{QStringLiteral("reason"), QString()}});
        return;
    }
    if (const Outcome saved = SafeFile::replace(file_for(key), bytes); !saved) {
        Log::event(QStringLiteral("shader_cache_write_failed"), {{QStringLiteral("reason"), saved.reason()}});
        return;
    }
    ++_counts.stored;
}

}  // namespace kovrat
