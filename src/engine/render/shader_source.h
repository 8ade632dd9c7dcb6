#pragma once

#include <QString>
#include <optional>

namespace kovrat {

// A packaged shader file and its assembly into complete GLSL programs. A file has a common part (uniform
// declarations and helpers, compiled into every stage, so it must be valid in vertex and fragment stages)
// followed by sections opened by a line holding only "@vertex", "@fragment" or "@sky":
//   @vertex   void material_vertex(inout MaterialVertex v)      optional; may move, recolour or billboard
//   @fragment void material_fragment(inout MaterialSurface s)   optional; sets albedo, alpha, emission ...
//   @sky      vec3 sky_color(vec3 ray)                          for sky materials
// (the structs are in assets/materials/engine/common.glsl). The engine wraps these in its own stage code;
// the same text compiles as "#version 330 core" on desktops and "#version 300 es" on phones.
class ShaderSource {
public:
    enum class Pass { SURFACE, DEPTH, SKY, PRESENT };
    // What a surface program compiles in beyond its plain lighting, as flags: the directional light's shadow
    // lookup (ENGINE_SUN_SHADOW) and the local lights (ENGINE_LOCAL_LIGHTS). Other passes ignore them.
    enum Feature { SUN_SHADOW = 1, LOCAL_LIGHTS = 2, FEATURE_SETS = 4 };
    enum class Stage { VERTEX, FRAGMENT };

    // Splits a file's text into its sections; nothing when a section is repeated or a marker is unknown.
    static std::optional<ShaderSource> parse(const QString &text);
    // The packaged shader of a canonical name ("materials/goal-net"); registered sources win, which lets
    // tests supply shaders of their own. Nothing when it is missing or malformed.
    static std::optional<ShaderSource> load(const QString &canonical_name);
    static void register_source(const QString &canonical_name, const QString &text);

    // The complete text of one stage of one pass, with the `features` (flags) of a surface program.
    QString compose(Pass pass, Stage stage, bool gles, int features = 0) const;
    static QString version_prefix(bool gles);

    QString common;
    QString vertex;
    QString fragment;
    QString sky;
};

}  // namespace kovrat
