/*
 * Builds one small GL program through ProgramBinaryCache on a real 3.3 core context and judges by
 * the cache's counters whether the stored binary was loaded or the sources were compiled. The
 * fixture holds the context and a temporary folder; a new cache object on the same folder plays
 * the next start of the program. A test builds once to fill the folder, may then spoil the file or
 * change the sources, builds again through a fresh cache and reads its counters. The context must
 * be current before a build, which SetUp sees to.
 */
#include "engine/render/gl_program.h"
#include "engine/render/program_binary_cache.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kovrat {
namespace {

const QString VERTEX = QStringLiteral(
    "#version 330 core\nlayout(location = 0) in vec3 position;\nuniform mat4 engine_node_transform;\n"
    "void main() { gl_Position = engine_node_transform * vec4(position, 1.0); }\n");
const QString FRAGMENT = QStringLiteral(
    "#version 330 core\nuniform vec4 tint;\nout vec4 colour;\nvoid main() { colour = tint; }\n");
const QString KEY = QStringLiteral("test_tint/0/core");

class ProgramBinaryCacheTest : public ::testing::Test {
protected:
    // A failed ASSERT or the skip leaves SetUp early; gtest then passes over the test body but
    // still runs TearDown.
    void SetUp() override {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        context.setFormat(format);
        ASSERT_TRUE(context.create());
        // The surface takes the format the context really got, which may differ from the one asked
        // for, so that makeCurrent finds the two compatible.
        surface.setFormat(context.format());
        surface.create();
        ASSERT_TRUE(context.makeCurrent(&surface));
        gl = context.extraFunctions();
        GLint formats = 0;
        gl->glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        if (formats <= 0) {
            GTEST_SKIP() << "this driver keeps no program binaries";
        }
    }
    void TearDown() override { context.doneCurrent(); }

public:
    // Builds the program through `cache` and checks it works as one compiled from source would.
    void build(ProgramBinaryCache &cache, const QString &fragment = FRAGMENT) {
        GlProgram program;
        // An ASSERT in a helper returns from the helper alone. The calling test goes on, and its
        // counter checks may then fail as well.
        ASSERT_TRUE(program.build(*gl, QStringLiteral("test_tint"), VERTEX, fragment, &cache, KEY));
        EXPECT_NE(program.uniform(QStringLiteral("tint")), nullptr);
        EXPECT_GE(program.node_transform_location(), 0);
        program.release(*gl);
    }

    // Rewrites the cache file's fields through `edit`, with a checksum that fits again, as a file written by
    // another driver or for other sources would be.
    void rewrite(const ProgramBinaryCache &cache, const std::function<void(QByteArray &driver, QByteArray &digest)> &edit) {
        QFile file(cache.file_for(KEY));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        // The last 32 bytes are the SHA-256 of everything before them, so the fields are read from
        // the rest.
        QDataStream in(bytes.left(bytes.size() - 32));
        quint32 magic = 0, version = 0, format = 0;
        QByteArray key, driver, digest, binary;
        in >> magic >> version >> key >> driver >> digest >> format >> binary;
        ASSERT_EQ(in.status(), QDataStream::Ok);
        edit(driver, digest);
        QByteArray out;
        {
            QDataStream stream(&out, QIODevice::WriteOnly);
            stream << magic << version << key << driver << digest << format << binary;
        }
        // Hashing the edited bytes makes the checksum fit, so a refusal can then come only from
        // the fields themselves.
        out += QCryptographicHash::hash(out, QCryptographicHash::Sha256);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(out);
    }

protected:
    QOpenGLContext context;
    QOffscreenSurface surface;
    QOpenGLExtraFunctions *gl = nullptr;
    QTemporaryDir folder;
};

TEST_F(ProgramBinaryCacheTest, ASecondBuildLoadsTheBinaryTheFirstStored) {
    ProgramBinaryCache first(folder.path());
    build(first);
    EXPECT_EQ(first.counts().misses, 1);
    EXPECT_EQ(first.counts().stored, 1);
    ASSERT_TRUE(QFile::exists(first.file_for(KEY)));

    ProgramBinaryCache second(folder.path());
    build(second);
    EXPECT_EQ(second.counts().hits, 1);
    EXPECT_EQ(second.counts().stored, 0);
}

// A file that does not fit the running driver or the program's sources is refused, the program compiled from
// source, and the file written anew, so the start after that loads it again.
TEST_F(ProgramBinaryCacheTest, AStaleOrDamagedFileIsRefusedAndRebuilt) {
    struct Case {
        const char *what;
        // Takes the fixture by reference, which is why rewrite is public: a TEST_F class may not
        // reach protected members through a reference to its base.
        std::function<void(ProgramBinaryCacheTest &, const ProgramBinaryCache &)> spoil;
    };
    const Case cases[] = {
        {"another driver", [](ProgramBinaryCacheTest &t, const ProgramBinaryCache &c) {
             t.rewrite(c, [](QByteArray &driver, QByteArray &) { driver = "Other vendor\nOther GPU\n4.6\n4.60"; });
         }},
        {"a flipped byte", [](ProgramBinaryCacheTest &, const ProgramBinaryCache &c) {
             QFile file(c.file_for(KEY));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll();
             // XOR with a value other than zero changes the byte whatever it held, and the file
             // keeps its length.
             bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
             // readAll left the position at the end; without the seek the write would append a
             // second copy.
             file.seek(0);
             file.write(bytes);
         }},
        {"a cut file", [](ProgramBinaryCacheTest &, const ProgramBinaryCache &c) {
             QFile file(c.file_for(KEY));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.resize(file.size() / 3));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // In the first round the writer compiles and stores. Later rounds start from the file the
        // round before rebuilt, so the writer's own counts vary and are not checked.
        ProgramBinaryCache writer(folder.path());
        build(writer);
        c.spoil(*this, writer);

        ProgramBinaryCache reader(folder.path());
        build(reader);
        EXPECT_EQ(reader.counts().refused, 1);
        EXPECT_EQ(reader.counts().hits, 0);
        EXPECT_EQ(reader.counts().stored, 1);

        ProgramBinaryCache again(folder.path());
        build(again);
        EXPECT_EQ(again.counts().hits, 1);
    }
}

TEST_F(ProgramBinaryCacheTest, ChangedSourcesAreCompiledNotLoaded) {
    ProgramBinaryCache first(folder.path());
    build(first);
    // The key stays the same, so the old file is found and has to be refused. The new source still
    // multiplies by tint, because a uniform without effect may be optimised away and build() looks
    // it up.
    const QString red = QString(FRAGMENT).replace(QStringLiteral("colour = tint;"),
                                                  QStringLiteral("colour = vec4(1.0, 0.0, 0.0, 1.0) * tint;"));
    ProgramBinaryCache second(folder.path());
    build(second, red);
    EXPECT_EQ(second.counts().refused, 1);
    EXPECT_EQ(second.counts().stored, 1);
}

TEST_F(ProgramBinaryCacheTest, ACacheWithoutAFolderWritesNothing) {
    ProgramBinaryCache none;
    build(none);
    EXPECT_FALSE(none.enabled());
    EXPECT_EQ(none.counts().stored, 0);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

}  // namespace
}  // namespace kovrat
