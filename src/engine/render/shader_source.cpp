/*
 * Assembles complete GLSL stage texts from packaged material shaders. Loading takes registered
 * text before a resource file, and parsing sorts its lines into four section strings. Composing
 * then joins those sections with a version line, defines and the engine's own stage files, which
 * are cached after their first read. The table of registered sources and the file cache are shared
 * by the whole process.
 */
#include "engine/render/shader_source.h"

#include <QFile>
#include <QHash>
#include <QStringList>

namespace kovrat {

namespace {

QHash<QString, QString> &registered() {
    static QHash<QString, QString> sources;
    return sources;
}

QString read_text(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The engine's own stage files, read once.
const QString &engine_file(const char *name) {
    static QHash<QString, QString> files;
    const QString key = QString::fromLatin1(name);
    auto it = files.find(key);
    if (it == files.end()) {
        it = files.insert(key, read_text(QStringLiteral(":/assets/materials/engine/") + key + QStringLiteral(".glsl")));
    }
    // The reference points into the hash, and a later insert may move the entry, so the text has
    // to be copied before the next call, as compose does by appending it.
    return *it;
}

const char *DEFAULT_VERTEX = "void material_vertex(inout MaterialVertex v) {}\n";
const char *DEFAULT_FRAGMENT = "void material_fragment(inout MaterialSurface s) {}\n";
const char *DEFAULT_SKY = "vec3 sky_color(vec3 ray) { return vec3(0.0); }\n";

}  // namespace

std::optional<ShaderSource> ShaderSource::parse(const QString &text) {
    ShaderSource source;
    // Lines before the first marker belong to the common part, so a text without markers is common
    // as a whole.
    QString *section = &source.common;
    bool seen[3] = {false, false, false};
    for (const QString &line : text.split(u'\n')) {
        const QString marker = line.trimmed();
        if (marker.startsWith(u'@')) {
            int index = -1;
            if (marker == u"@vertex") {
                index = 0;
                section = &source.vertex;
            } else if (marker == u"@fragment") {
                index = 1;
                section = &source.fragment;
            } else if (marker == u"@sky") {
                index = 2;
                section = &source.sky;
            }
            // An unknown marker leaves the index at -1, and testing that first keeps seen[] from
            // being read out of range.
            if (index < 0 || seen[index]) {
                return std::nullopt;
            }
            seen[index] = true;
            continue;
        }
        // The untrimmed line is kept, and the newline that split removed is put back.
        section->append(line);
        section->append(u'\n');
    }
    return source;
}

std::optional<ShaderSource> ShaderSource::load(const QString &canonical_name) {
    auto it = registered().constFind(canonical_name);
    if (it != registered().constEnd()) {
        return parse(*it);
    }
    const QString text = read_text(QStringLiteral(":/assets/") + canonical_name + QStringLiteral(".glsl"));
    // A file that cannot be opened and an empty one both arrive here as empty text.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return parse(text);
}

void ShaderSource::register_source(const QString &canonical_name, const QString &text) {
    registered().insert(canonical_name, text);
}

QString ShaderSource::version_prefix(bool gles) {
    if (gles) {
        return QStringLiteral(
            "#version 300 es\n"
            "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
            "precision highp sampler2DShadow;\n");
    }
    return QStringLiteral("#version 330 core\n");
}

QString ShaderSource::compose(Pass pass, Stage stage, bool gles, int features) const {
    const bool vertex_stage = stage == Stage::VERTEX;
    // GLSL allows only blanks and comments before the version directive, so it goes in ahead of
    // the defines.
    QString out = version_prefix(gles);
    out += vertex_stage ? QStringLiteral("#define ENGINE_VERTEX\n") : QStringLiteral("#define ENGINE_FRAGMENT\n");
    // The flags are independent: 3 defines both features for a surface, while a depth pass given 3
    // defines neither.
    if (pass == Pass::SURFACE && (features & SUN_SHADOW)) {
        out += QStringLiteral("#define ENGINE_SUN_SHADOW\n");
    }
    if (pass == Pass::SURFACE && (features & LOCAL_LIGHTS)) {
        out += QStringLiteral("#define ENGINE_LOCAL_LIGHTS\n");
    }
    out += engine_file("common");
    switch (pass) {
    case Pass::SURFACE:
    case Pass::DEPTH:
        if (vertex_stage) {
            // Surface and depth passes share this vertex text, so geometry moved by
            // material_vertex is moved in the depth pass too.
            out += common;
            out += vertex.isEmpty() ? QString::fromLatin1(DEFAULT_VERTEX) : vertex;
            out += engine_file("surface_vertex");
        } else if (pass == Pass::DEPTH) {
            // Depth is written without any fragment output, so the material's fragment section is
            // left out.
            out += QStringLiteral("void main() {}\n");
        } else {
            out += common;
            out += fragment.isEmpty() ? QString::fromLatin1(DEFAULT_FRAGMENT) : fragment;
            out += engine_file("surface_fragment");
        }
        break;
    case Pass::SKY:
        // Only the fragment stage needs the material's sky function; the engine's sky file goes
        // into both stages.
        if (!vertex_stage) {
            out += common;
            out += sky.isEmpty() ? QString::fromLatin1(DEFAULT_SKY) : sky;
        }
        out += engine_file("sky_pass");
        break;
    case Pass::PRESENT:
        out += engine_file("present");
        break;
    }
    return out;
}

}  // namespace kovrat
