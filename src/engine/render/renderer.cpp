#include "engine/render/renderer.h"

#include "core/base/log.h"
#include "engine/render/mip_chain.h"
#include "engine/render/program_binary_cache.h"
#include "engine/render/shader_source.h"
#include "engine/render/shadow_cascades.h"
#include "engine/scene/billboard_image.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/point_light.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/spot_light.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/text_label3d.h"
#include "engine/scene/viewport3d.h"
#include "engine/scene/world_environment.h"

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QVector4D>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Sections:
//   1. helpers and GPU records: colour conversion, uniform packing and the cached GPU objects
//   2. set-up and release
//   3. caches: programs, materials, meshes, instances and textures
//   4. scene gathering: walking the node tree into draw items
//   5. materials and drawing: uniform upload, material application and one draw
//   6. passes: shadows, sky, presentation, GPU timers, culling, sorting, opaque and transparent
//   7. frames and viewports: resolve, end of frame, viewport rendering and pruning

#ifndef GL_FRAMEBUFFER_SRGB
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif
#ifndef GL_TIME_ELAPSED
#define GL_TIME_ELAPSED 0x88BF
#endif

namespace kovrat {

// The per-frame uniform block, laid out as std140 (every member a multiple of 16 bytes).
struct FrameBlock {
    float view[16];
    float projection[16];
    float view_projection[16];
    float inverse_view[16];
    float inverse_projection[16];
    float camera_position[4];
    float ambient[4];
    float sun_direction[4];
    float sun_color[4];
    float shadow[4];
    float shadow_splits[4];
    float shadow_texel[4];
    float shadow_matrix[2][16];
    float light_position[4][4];
    float light_direction[4][4];
    float light_color[4][4];
    float light_falloff[4][4];
    float counts[4];
    float viewport[4];
};

namespace {

enum Pass { PASS_SURFACE = 0, PASS_DEPTH = 1, PASS_SKY = 2, PASS_PRESENT = 3 };
// A program's slot: its pass (as ShaderSource::Pass), or for a surface program with features (flags of
// ShaderSource::Feature) one slot past the passes per set of them. The plain surface slot has none.
constexpr int SLOT_COUNT = int(PASS_PRESENT) + int(ShaderSource::FEATURE_SETS);
int surface_slot(int features) { return features == 0 ? PASS_SURFACE : PASS_PRESENT + features; }
int slot_pass(int slot) { return slot > PASS_PRESENT ? PASS_SURFACE : slot; }
int slot_features(int slot) { return slot > PASS_PRESENT ? slot - PASS_PRESENT : 0; }

const QString STANDARD_SHADER = QStringLiteral("materials/engine/standard");
const QString LABEL_SHADER = QStringLiteral("materials/engine/label");
const QString PRESENT_SHADER = QStringLiteral("materials/engine/present");

float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((std::max(c, 0.0f) + 0.055f) / 1.055f, 2.4f);
}

QVector4D linear(const QColor &c) {
    return QVector4D(srgb_to_linear(float(c.redF())), srgb_to_linear(float(c.greenF())),
                     srgb_to_linear(float(c.blueF())), float(c.alphaF()));
}

void put(float *dst, const QMatrix4x4 &m) { std::memcpy(dst, m.constData(), 16 * sizeof(float)); }
void put(float *dst, const QVector4D &v) {
    for (int i = 0; i < 4; ++i) {
        dst[i] = v[i];
    }
}

}  // namespace

// The six planes of a view-projection matrix, pointing inward (Gribb and Hartmann).
struct Renderer::Frustum {
    QVector4D planes[6];
    explicit Frustum(const QMatrix4x4 &m) {
        const QVector4D r0 = m.row(0), r1 = m.row(1), r2 = m.row(2), r3 = m.row(3);
        planes[0] = r3 + r0;
        planes[1] = r3 - r0;
        planes[2] = r3 + r1;
        planes[3] = r3 - r1;
        planes[4] = r3 + r2;
        planes[5] = r3 - r2;
    }
    bool intersects(const Aabb &box) const {
        if (!box.valid) {
            return false;
        }
        const QVector3D lo = box.position, hi = box.end();
        for (const QVector4D &p : planes) {
            // The corner farthest along the plane's normal.
            const QVector3D v(p.x() >= 0 ? hi.x() : lo.x(), p.y() >= 0 ? hi.y() : lo.y(), p.z() >= 0 ? hi.z() : lo.z());
            if (p.x() * v.x() + p.y() * v.y() + p.z() * v.z() + p.w() < 0) {
                return false;
            }
        }
        return true;
    }
};

namespace {

// Points attributes 0 to 5 of the bound vertex array at a buffer of `Vertex` records.
void bind_vertex_attributes(QOpenGLExtraFunctions &gl, GLuint vbo) {
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = sizeof(Vertex);
    const int sizes[6] = {3, 3, 2, 2, 4, 4};
    const size_t offsets[6] = {offsetof(Vertex, position), offsetof(Vertex, normal), offsetof(Vertex, uv),
                               offsetof(Vertex, uv2),      offsetof(Vertex, color),  offsetof(Vertex, tangent)};
    for (GLuint a = 0; a < 6; ++a) {
        gl.glEnableVertexAttribArray(a);
        gl.glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void *>(offsets[a]));
    }
}

}  // namespace

struct Renderer::GpuSurface {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    GLsizei count = 0;
    bool indexed = false;
    int triangles = 0;
};

struct Renderer::GpuMesh {
    std::weak_ptr<Mesh> source;
    uint64_t revision = 0;
    std::vector<GpuSurface> surfaces;
};

struct Renderer::GpuInstances {
    std::weak_ptr<InstancedMesh> source;
    GLuint buffer = 0;
    uint64_t uploaded = 0;
    uint64_t layout = 0;
    uint64_t mesh_id = 0;
    uint64_t mesh_revision = 0;
    std::vector<GLuint> vaos;
    // The instances the last view saw, packed into a buffer of their own (see `_cull_instances`).
    GLuint culled_buffer = 0;
    std::vector<GLuint> culled_vaos;
    std::vector<int> culled;
    std::vector<float> packed;
    uint64_t culled_revision = 0;
    uint64_t culled_mesh_revision = 0;
};

struct Renderer::GpuTexture {
    std::weak_ptr<Texture> source;
    GLuint texture = 0;
    uint64_t revision = 0;
};

struct Renderer::ProgramEntry {
    GlProgram passes[SLOT_COUNT];
    bool tried[SLOT_COUNT] = {};
    // A shader without a vertex stage of its own casts the same depth as the standard one: it draws its
    // shadow with the standard depth program rather than a copy of it (one program less to load and keep).
    bool standard_depth = false;
};

// What the renderer knows of a material: its kind, found once, and its programs, built once per pass. Held
// by identity; `source` keeps the material's control block, so no later material can take its place unseen.
struct Renderer::MaterialEntry {
    std::weak_ptr<Material> source;
    const StandardMaterial *standard = nullptr;
    const ShaderMaterial *shader = nullptr;
    GlProgram *programs[SLOT_COUNT] = {};
    bool resolved[SLOT_COUNT] = {};
};

struct Renderer::DrawItem {
    std::shared_ptr<Mesh> mesh;
    int surface = 0;
    std::shared_ptr<InstancedMesh> instances;
    const Material *material = nullptr;
    MaterialEntry *entry = nullptr;  // none for labels and images
    GlProgram *program = nullptr;    // the surface program, set for visible items
    Transform3D world;
    Aabb bounds;
    float depth = 0;
    bool casts_shadow = false;
    bool transparent = false;
    bool depth_test = true;
    Material::Blend blend = Material::Blend::OPAQUE;
    Material::Cull cull = Material::Cull::BACK;
    // Many instances whose drawing stays inside their mesh's box: the view draws only those it sees.
    bool cull_instances = false;
    int culled_count = -1;  // instances the view draws from the packed buffer, -1: all from the full one
    // Labels and images.
    bool label = false;
    std::shared_ptr<Texture> label_texture;
    QVector2D label_size;
    QColor label_modulate;
    bool label_billboard = false;
    bool label_shaded = false;
    float max_distance = 0;  // 0: no limit
};

// One frame's gathered scene. Its lists are cleared, not freed, between frames.
struct Renderer::Scene {
    std::vector<DrawItem> items;
    const DirectionalLight *sun = nullptr;
    Transform3D sun_world;
    struct Local {
        const Light3D *light = nullptr;
        const SpotLight *spot = nullptr;
        const PointLight *point = nullptr;
        Transform3D world;
    };
    std::vector<Local> locals;
    const Environment *environment = nullptr;
    // Filled by the passes: what the view sees, then its opaque and transparent parts in drawing order.
    std::vector<DrawItem *> visible;
    std::vector<DrawItem *> opaque;
    std::vector<DrawItem *> transparent;
    std::vector<ShadowCascades::Cascade> cascades;
    QVector3D eye;
    QMatrix4x4 view_projection;

    void clear() {
        items.clear();
        sun = nullptr;
        locals.clear();
        environment = nullptr;
        visible.clear();
        opaque.clear();
        transparent.clear();
        cascades.clear();
    }
};

// --- set-up and release ---

Renderer::Renderer() = default;

// GL objects can only be freed with their context current; a renderer destroyed without `release` leaves
// them to the context's own destruction.
Renderer::~Renderer() = default;

bool Renderer::_initialize() {
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context) {
        return false;
    }
    gl = context->extraFunctions();
    if (initialized) {
        return true;
    }
    gles = context->isOpenGLES();
    // Only where it is measured to pay: on a tiling GPU (most phones) a flush inside a frame costs a store and
    // a reload of every tile.
    const auto *renderer_name = reinterpret_cast<const char *>(gl->glGetString(GL_RENDERER));
    flush_in_batches = renderer_name && std::strstr(renderer_name, "llvmpipe");
    gl->glGenBuffers(1, &frame_buffer);
    gl->glBindBuffer(GL_UNIFORM_BUFFER, frame_buffer);
    gl->glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    gl->glGenVertexArrays(1, &empty_vao);
    gl->glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    if (!gles) {
        gl->glGenQueries(1, &time_query);
    }
    label_quad = PrimitiveMeshes::quad(QVector2D(1, 1));
    default_material = StandardMaterial::create();
    initialized = true;
    return true;
}

// The shadow atlas, the two cascades side by side, made for the first frame that draws shadows: a renderer that
// only ever draws unshadowed scenes (menus, thumbnails) never holds its eight megabytes.
void Renderer::_ensure_shadow_atlas() {
    if (shadow_map) {
        return;
    }
    gl->glGenTextures(1, &shadow_map);
    gl->glBindTexture(GL_TEXTURE_2D, shadow_map);
    // Sixteen bits of depth: a step of the sun's depth range over 65,536 is millimetres, far finer than the
    // texel and a half each lookup is moved out along the normal, and the atlas takes half the memory (under
    // a software driver 4 MiB of the heap in place of 8: a 24-bit depth is stored in 32).
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 2 * SHADOW_RESOLUTION, SHADOW_RESOLUTION, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl->glGenFramebuffers(1, &shadow_fbo);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_map, 0);
    const GLenum none = GL_NONE;
    gl->glDrawBuffers(1, &none);
    gl->glReadBuffer(GL_NONE);
}

void Renderer::release() {
    if (!initialized) {
        return;
    }
    if (QOpenGLContext::currentContext()) {
        gl = QOpenGLContext::currentContext()->extraFunctions();
        for (auto &[id, mesh] : meshes) {
            _free(*mesh);
        }
        for (auto &[id, inst] : instance_buffers) {
            _free(*inst);
        }
        for (auto &[id, tex] : textures) {
            gl->glDeleteTextures(1, &tex->texture);
        }
        for (auto &[name, entry] : programs) {
            for (GlProgram &p : entry->passes) {
                p.release(*gl);
            }
        }
        for (auto &[viewport, target] : viewport_targets) {
            target->release(*gl);
        }
        gl->glDeleteBuffers(1, &frame_buffer);
        gl->glDeleteVertexArrays(1, &empty_vao);
        if (shadow_map) {
            gl->glDeleteFramebuffers(1, &shadow_fbo);
            gl->glDeleteTextures(1, &shadow_map);
        }
        if (time_query) {
            gl->glDeleteQueries(1, &time_query);
        }
    }
    time_query = 0;
    time_query_pending = false;
    meshes.clear();
    instance_buffers.clear();
    textures.clear();
    programs.clear();
    material_entries.clear();
    std::fill(std::begin(label_programs), std::end(label_programs), nullptr);
    std::fill(std::begin(label_program_resolved), std::end(label_program_resolved), false);
    present_program = nullptr;
    present_program_resolved = false;
    viewport_targets.clear();
    frame_buffer = empty_vao = shadow_fbo = shadow_map = 0;
    current_program = nullptr;
    current_material = nullptr;
    initialized = false;
}

Renderer::Resident Renderer::resident() const {
    Resident counts;
    counts.meshes = int(meshes.size());
    counts.instance_buffers = int(instance_buffers.size());
    counts.textures = int(textures.size());
    counts.viewport_targets = int(viewport_targets.size());
    counts.shadow_atlas = shadow_map != 0;
    for (const auto &[name, entry] : programs) {
        for (const GlProgram &p : entry->passes) {
            counts.programs += p.is_valid() ? 1 : 0;
        }
    }
    return counts;
}

// --- caches ---

void Renderer::_free(GpuMesh &mesh) {
    for (GpuSurface &s : mesh.surfaces) {
        gl->glDeleteVertexArrays(1, &s.vao);
        gl->glDeleteBuffers(1, &s.vbo);
        if (s.ibo) {
            gl->glDeleteBuffers(1, &s.ibo);
        }
    }
    mesh.surfaces.clear();
}

void Renderer::_free(GpuInstances &instances) {
    gl->glDeleteBuffers(1, &instances.buffer);
    instances.buffer = 0;
    for (GLuint vao : instances.vaos) {
        gl->glDeleteVertexArrays(1, &vao);
    }
    instances.vaos.clear();
    if (instances.culled_buffer) {
        gl->glDeleteBuffers(1, &instances.culled_buffer);
        instances.culled_buffer = 0;
    }
    for (GLuint vao : instances.culled_vaos) {
        gl->glDeleteVertexArrays(1, &vao);
    }
    instances.culled_vaos.clear();
    instances.culled.clear();
    instances.culled_revision = 0;
}

GlProgram *Renderer::_program(const QString &name, int slot) {
    std::unique_ptr<ProgramEntry> &entry = programs[name];
    if (!entry) {
        entry = std::make_unique<ProgramEntry>();
    }
    if (!entry->tried[slot]) {
        entry->tried[slot] = true;
        const std::optional<ShaderSource> source =
            slot == PASS_PRESENT ? std::optional<ShaderSource>(ShaderSource()) : ShaderSource::load(name);
        if (source && slot == PASS_DEPTH && name != STANDARD_SHADER && source->vertex.trimmed().isEmpty()) {
            entry->standard_depth = true;
        } else if (source) {
            const auto p = ShaderSource::Pass(slot_pass(slot));
            const int features = slot_features(slot);
            // Keyed by program, slot (pass and features) and profile: the sources differ by all of them.
            const QString key =
                name + u'/' + QString::number(slot) + (gles ? QStringLiteral("/es") : QStringLiteral("/core"));
            entry->passes[slot].build(*gl, name, source->compose(p, ShaderSource::Stage::VERTEX, gles, features),
                                      source->compose(p, ShaderSource::Stage::FRAGMENT, gles, features),
                                      ProgramBinaryCache::shared(), key);
        } else {
            Log::event(QStringLiteral("shader_missing"), {{QStringLiteral("shader"), name}});
        }
    }
    if (slot == PASS_DEPTH && entry->standard_depth) {
        return _program(STANDARD_SHADER, PASS_DEPTH);
    }
    GlProgram &program = entry->passes[slot];
    return program.is_valid() ? &program : nullptr;
}

Renderer::MaterialEntry *Renderer::_material_entry(const std::shared_ptr<Material> &material) {
    std::unique_ptr<MaterialEntry> &entry = material_entries[material.get()];
    // A dead material's address taken by a new one: a different owner, so the entry starts again.
    if (entry && (entry->source.owner_before(material) || material.owner_before(entry->source))) {
        entry.reset();
    }
    if (!entry) {
        entry = std::make_unique<MaterialEntry>();
        entry->source = material;
        entry->standard = dynamic_cast<const StandardMaterial *>(material.get());
        entry->shader = dynamic_cast<const ShaderMaterial *>(material.get());
    }
    return entry.get();
}

GlProgram *Renderer::_material_program(MaterialEntry &entry, int slot) {
    if (!entry.resolved[slot]) {
        entry.resolved[slot] = true;
        entry.programs[slot] = _program(entry.shader ? entry.shader->shader() : STANDARD_SHADER, slot);
    }
    return entry.programs[slot];
}

Renderer::GpuMesh *Renderer::_mesh(const std::shared_ptr<Mesh> &mesh) {
    auto &slot = meshes[mesh->id()];
    if (!slot) {
        slot = std::make_unique<GpuMesh>();
        slot->source = mesh;
    }
    GpuMesh &gpu = *slot;
    if (gpu.revision == mesh->revision()) {
        return &gpu;
    }
    _free(gpu);
    for (const MeshSurface &surface : mesh->surfaces()) {
        GpuSurface s;
        gl->glGenVertexArrays(1, &s.vao);
        gl->glBindVertexArray(s.vao);
        gl->glGenBuffers(1, &s.vbo);
        gl->glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(surface.vertices.size() * sizeof(Vertex)),
                         surface.vertices.data(), GL_STATIC_DRAW);
        bind_vertex_attributes(*gl, s.vbo);
        if (!surface.indices.empty()) {
            gl->glGenBuffers(1, &s.ibo);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
            gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(surface.indices.size() * sizeof(uint32_t)),
                             surface.indices.data(), GL_STATIC_DRAW);
            s.indexed = true;
            s.count = GLsizei(surface.indices.size());
        } else {
            s.count = GLsizei(surface.vertices.size());
        }
        s.triangles = surface.triangle_count();
        gl->glBindVertexArray(0);
        gpu.surfaces.push_back(s);
    }
    gpu.revision = mesh->revision();
    return &gpu;
}

Renderer::GpuInstances *Renderer::_instances(const std::shared_ptr<InstancedMesh> &instances, GpuMesh &mesh) {
    auto &slot = instance_buffers[instances->id()];
    if (!slot) {
        slot = std::make_unique<GpuInstances>();
        slot->source = instances;
    }
    GpuInstances &gpu = *slot;
    const GLsizeiptr stride = InstancedMesh::FLOATS_PER_INSTANCE * sizeof(float);
    const uint64_t mesh_id = instances->mesh()->id();
    const bool relayout = gpu.layout != instances->layout_revision() || !gpu.buffer;
    if (relayout) {
        if (!gpu.buffer) {
            gl->glGenBuffers(1, &gpu.buffer);
        }
        gl->glBindBuffer(GL_ARRAY_BUFFER, gpu.buffer);
        gl->glBufferData(GL_ARRAY_BUFFER, std::max<GLsizeiptr>(stride, stride * instances->instance_count()),
                         instances->data(), GL_DYNAMIC_DRAW);
        gpu.layout = instances->layout_revision();
        gpu.uploaded = instances->revision();
        instances->mark_uploaded();
    } else if (gpu.uploaded != instances->revision()) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, gpu.buffer);
        if (gpu.uploaded >= instances->dirty_base() && instances->dirty_base() != 0) {
            // Only the instances rewritten since this buffer was last filled.
            const int begin = instances->dirty_begin(), end = instances->dirty_end();
            if (end > begin) {
                gl->glBufferSubData(GL_ARRAY_BUFFER, stride * begin, stride * (end - begin),
                                    instances->data() + size_t(begin) * InstancedMesh::FLOATS_PER_INSTANCE);
            }
        } else {
            gl->glBufferSubData(GL_ARRAY_BUFFER, 0, stride * instances->instance_count(), instances->data());
        }
        gpu.uploaded = instances->revision();
        instances->mark_uploaded();
    }
    if (relayout || gpu.mesh_id != mesh_id || gpu.mesh_revision != mesh.revision ||
        gpu.vaos.size() != mesh.surfaces.size()) {
        for (GLuint vao : gpu.vaos) {
            gl->glDeleteVertexArrays(1, &vao);
        }
        gpu.vaos.clear();
        for (const GpuSurface &s : mesh.surfaces) {
            gpu.vaos.push_back(_instance_vao(s, gpu.buffer));
        }
        gpu.mesh_id = mesh_id;
        gpu.mesh_revision = mesh.revision;
    }
    return &gpu;
}

// A vertex array that reads `surface`'s vertices and, one record per instance, the instance buffer.
GLuint Renderer::_instance_vao(const GpuSurface &surface, GLuint instance_buffer) {
    const GLsizei stride = InstancedMesh::FLOATS_PER_INSTANCE * sizeof(float);
    GLuint vao = 0;
    gl->glGenVertexArrays(1, &vao);
    gl->glBindVertexArray(vao);
    bind_vertex_attributes(*gl, surface.vbo);
    gl->glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    for (GLuint a = 0; a < 5; ++a) {
        gl->glEnableVertexAttribArray(6 + a);
        gl->glVertexAttribPointer(6 + a, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void *>(size_t(a) * 4 * sizeof(float)));
        gl->glVertexAttribDivisor(6 + a, 1);
    }
    if (surface.ibo) {
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, surface.ibo);
    }
    gl->glBindVertexArray(0);
    return vao;
}

GLuint Renderer::_texture(const Texture *texture, const std::shared_ptr<Texture> &owner) {
    if (!texture) {
        texture = Texture::white().get();
    }
    auto &slot = textures[texture->id()];
    if (!slot) {
        slot = std::make_unique<GpuTexture>();
        slot->source = owner ? owner : (texture == Texture::white().get() ? Texture::white() : nullptr);
    }
    GpuTexture &gpu = *slot;
    if (gpu.revision != texture->revision()) {
        if (!gpu.texture) {
            gl->glGenTextures(1, &gpu.texture);
        }
        gl->glBindTexture(GL_TEXTURE_2D, gpu.texture);
        const QImage &image = texture->image();
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, texture->srgb() ? GL_SRGB8_ALPHA8 : GL_RGBA8, image.width(),
                         image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
        const bool linear_filter = texture->filter() == Texture::Filter::LINEAR;
        GLint min_filter = linear_filter ? GL_LINEAR : GL_NEAREST;
        if (texture->mipmaps()) {
            // Made here rather than by the driver: see MipChain.
            const GLint internal = texture->srgb() ? GL_SRGB8_ALPHA8 : GL_RGBA8;
            GLint level = 1;
            for (const QImage &smaller : MipChain::build(image, texture->srgb())) {
                gl->glTexImage2D(GL_TEXTURE_2D, level++, internal, smaller.width(), smaller.height(), 0, GL_RGBA,
                                 GL_UNSIGNED_BYTE, smaller.constBits());
            }
            min_filter = linear_filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
        }
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear_filter ? GL_LINEAR : GL_NEAREST);
        const GLint wrap = texture->repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        gpu.revision = texture->revision();
    }
    return gpu.texture;
}

// --- scene gathering ---

void Renderer::_gather(Node3D *node, const Transform3D &parent, Scene &scene, bool is_root) {
    if (!node->is_visible() || (!is_root && dynamic_cast<Viewport3D *>(node))) {
        return;
    }
    const Transform3D world = parent * node->transform();
    auto add_surfaces = [&](const std::shared_ptr<Mesh> &mesh, const std::shared_ptr<InstancedMesh> &instances,
                            const VisualNode &visual, auto material_of) {
        if (!mesh || (instances && instances->drawn_count() == 0) || visual.drawn_by_merge()) {
            return;
        }
        const Aabb bounds = visual.bounds().transformed(world);
        for (int i = 0; i < mesh->surface_count(); ++i) {
            DrawItem item;
            item.mesh = mesh;
            item.surface = i;
            item.instances = instances;
            const std::shared_ptr<Material> material = material_of(i);
            const std::shared_ptr<Material> &drawn = material ? material : default_material;
            item.material = drawn.get();
            item.entry = _material_entry(drawn);
            item.world = world;
            item.bounds = bounds;
            item.blend = item.material->blend();
            item.cull = item.material->cull();
            item.transparent = item.material->is_transparent();
            item.casts_shadow = visual.casts_shadow() && item.material->casts_shadow() && !item.transparent;
            scene.items.push_back(std::move(item));
        }
    };
    // Labels and images: a textured quad, blended over what is behind it.
    auto add_quad = [&](const VisualNode &visual, const std::shared_ptr<Texture> &texture, QVector2D size,
                        const QColor &modulate, bool billboard) -> DrawItem & {
        DrawItem item;
        item.mesh = label_quad;
        item.label = true;
        item.label_texture = texture;
        item.label_size = size;
        item.label_modulate = modulate;
        item.label_billboard = billboard;
        item.world = world;
        item.bounds = visual.bounds().transformed(world);
        item.blend = Material::Blend::ALPHA;
        item.cull = Material::Cull::NONE;
        item.transparent = true;
        return scene.items.emplace_back(std::move(item));
    };
    if (auto *mesh_node = dynamic_cast<MeshNode *>(node)) {
        add_surfaces(mesh_node->mesh(), nullptr, *mesh_node, [&](int i) { return mesh_node->surface_material(i); });
    } else if (auto *inst = dynamic_cast<InstancedMeshNode *>(node)) {
        if (inst->instances()) {
            const size_t first = scene.items.size();
            add_surfaces(inst->instances()->mesh(), inst->instances(), *inst,
                         [&](int i) { return inst->surface_material(i); });
            // An explicit culling box says the material moves the instances beyond their mesh: those are
            // drawn whole, as are small lists, which cost less than sorting them out.
            const bool per_instance = inst->instances()->drawn_count() >= CULLED_INSTANCES_MIN &&
                                      inst->custom_aabb().is_empty() && inst->instances()->custom_aabb().is_empty();
            for (size_t i = first; i < scene.items.size(); ++i) {
                scene.items[i].cull_instances = per_instance;
            }
        }
    } else if (auto *label = dynamic_cast<TextLabel3D *>(node)) {
        if (auto texture = label->texture()) {
            // The colours are drawn into the texture.
            DrawItem &item = add_quad(*label, texture, label->quad_size(), Qt::white, label->billboard);
            item.label_shaded = label->shaded;
            item.depth_test = label->depth_test;
            item.max_distance = label->max_distance;
        }
    } else if (auto *image = dynamic_cast<BillboardImage *>(node)) {
        if (image->texture) {
            add_quad(*image, image->texture, image->quad_size(), image->modulate, image->billboard);
        }
    } else if (auto *sun = dynamic_cast<DirectionalLight *>(node)) {
        if (!scene.sun) {
            scene.sun = sun;
            scene.sun_world = world;
        }
    } else if (auto *light = dynamic_cast<Light3D *>(node)) {
        if (light->energy > 0 && int(scene.locals.size()) < MAX_LOCAL_LIGHTS) {
            // Its kind is found here, once per frame; the light packing reads it.
            auto *spot = dynamic_cast<const SpotLight *>(light);
            scene.locals.push_back({light, spot, spot ? nullptr : dynamic_cast<const PointLight *>(light), world});
        }
    } else if (auto *environment = dynamic_cast<WorldEnvironment *>(node)) {
        if (!scene.environment && environment->environment()) {
            scene.environment = environment->environment().get();
        }
    }
    for (int i = 0; i < node->child_count(); ++i) {
        _gather(node->child(i), world, scene, false);
    }
}

// --- materials and drawing ---

void Renderer::_upload_frame(const FrameBlock &block) {
    gl->glBindBuffer(GL_UNIFORM_BUFFER, frame_buffer);
    gl->glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &block);
    gl->glBindBufferBase(GL_UNIFORM_BUFFER, 0, frame_buffer);
}

void Renderer::_apply_standard(GlProgram &program, const StandardMaterial &m) {
    auto set1 = [&](const QString &name, float v) {
        if (auto *u = program.uniform(name)) {
            gl->glUniform1f(u->location, v);
        }
    };
    auto seti = [&](const QString &name, int v) {
        if (auto *u = program.uniform(name)) {
            gl->glUniform1i(u->location, v);
        }
    };
    const QVector4D albedo = linear(m.albedo_color);
    if (auto *u = program.uniform(QStringLiteral("albedo_color"))) {
        gl->glUniform4f(u->location, albedo.x(), albedo.y(), albedo.z(), albedo.w());
    }
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, _texture(m.albedo_texture.get(), m.albedo_texture));
    seti(QStringLiteral("albedo_texture"), 1);
    seti(QStringLiteral("use_texture"), m.albedo_texture ? 1 : 0);
    seti(QStringLiteral("triplanar"), m.triplanar ? 1 : 0);
    if (auto *u = program.uniform(QStringLiteral("uv_scale"))) {
        gl->glUniform3f(u->location, m.uv_scale.x(), m.uv_scale.y(), m.uv_scale.z());
    }
    set1(QStringLiteral("roughness"), m.roughness);
    set1(QStringLiteral("metallic"), m.metallic);
    set1(QStringLiteral("specular"), m.specular);
    const QVector4D emission = linear(m.emission) * m.emission_energy;
    if (auto *u = program.uniform(QStringLiteral("emission"))) {
        gl->glUniform3f(u->location, emission.x(), emission.y(), emission.z());
    }
    seti(QStringLiteral("unshaded"), m.unshaded ? 1 : 0);
    seti(QStringLiteral("vertex_color_albedo"), m.albedo_from_vertex_color ? 1 : 0);
}

void Renderer::_apply_shader(GlProgram &program, const ShaderMaterial &material) {
    GLint unit = 2;
    for (auto it = program.uniforms().constBegin(); it != program.uniforms().constEnd(); ++it) {
        if (it.key().startsWith(u"engine_")) {
            continue;
        }
        const GLint loc = it->location;
        const std::optional<ShaderParameter> p = material.parameter(it.key());
        float f[4] = {0, 0, 0, 0};
        if (p) {
            switch (p->type()) {
            case ShaderParameter::Type::FLOAT:
                f[0] = *p->get<float>();
                break;
            case ShaderParameter::Type::INT:
                f[0] = float(*p->get<int>());
                break;
            case ShaderParameter::Type::BOOL:
                f[0] = *p->get<bool>() ? 1.0f : 0.0f;
                break;
            case ShaderParameter::Type::VEC2: {
                const QVector2D v = *p->get<QVector2D>();
                f[0] = v.x();
                f[1] = v.y();
                break;
            }
            case ShaderParameter::Type::VEC3: {
                const QVector3D v = *p->get<QVector3D>();
                f[0] = v.x();
                f[1] = v.y();
                f[2] = v.z();
                f[3] = 1;
                break;
            }
            case ShaderParameter::Type::VEC4:
                put(f, *p->get<QVector4D>());
                break;
            case ShaderParameter::Type::COLOR:
                put(f, linear(*p->get<QColor>()));
                break;
            case ShaderParameter::Type::TEXTURE:
                break;
            }
        }
        switch (it->type) {
        case GL_FLOAT:
            gl->glUniform1f(loc, f[0]);
            break;
        case GL_INT:
        case GL_BOOL:
            gl->glUniform1i(loc, p && p->type() == ShaderParameter::Type::INT ? *p->get<int>() : int(std::lround(f[0])));
            break;
        case GL_FLOAT_VEC2:
            gl->glUniform2f(loc, f[0], f[1]);
            break;
        case GL_FLOAT_VEC3:
            gl->glUniform3f(loc, f[0], f[1], f[2]);
            break;
        case GL_FLOAT_VEC4:
            gl->glUniform4f(loc, f[0], f[1], f[2], f[3]);
            break;
        case GL_SAMPLER_2D: {
            std::shared_ptr<Texture> texture;
            if (p && p->type() == ShaderParameter::Type::TEXTURE) {
                texture = *p->get<std::shared_ptr<Texture>>();
            }
            gl->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            gl->glBindTexture(GL_TEXTURE_2D, _texture(texture.get(), texture));
            gl->glUniform1i(loc, unit);
            ++unit;
            break;
        }
        default:
            break;
        }
    }
}

void Renderer::_apply_material(GlProgram &program, const DrawItem &item) {
    if (item.label) {
        auto *u = program.uniform(QStringLiteral("label_texture"));
        gl->glActiveTexture(GL_TEXTURE1);
        gl->glBindTexture(GL_TEXTURE_2D, _texture(item.label_texture.get(), item.label_texture));
        if (u) {
            gl->glUniform1i(u->location, 1);
        }
        const QVector4D m = linear(item.label_modulate);
        if ((u = program.uniform(QStringLiteral("label_modulate")))) {
            gl->glUniform4f(u->location, m.x(), m.y(), m.z(), m.w());
        }
        if ((u = program.uniform(QStringLiteral("label_size")))) {
            gl->glUniform2f(u->location, item.label_size.x(), item.label_size.y());
        }
        if ((u = program.uniform(QStringLiteral("label_billboard")))) {
            gl->glUniform1i(u->location, item.label_billboard ? 1 : 0);
        }
        if ((u = program.uniform(QStringLiteral("label_shaded")))) {
            gl->glUniform1i(u->location, item.label_shaded ? 1 : 0);
        }
        current_material = nullptr;
        return;
    }
    if (current_material == item.material) {
        return;  // same material on the same program: its uniforms are already set
    }
    current_material = item.material;
    if (item.entry->standard) {
        _apply_standard(program, *item.entry->standard);
    } else if (item.entry->shader) {
        _apply_shader(program, *item.entry->shader);
    }
}

void Renderer::_draw(const DrawItem &item, GlProgram *program, bool depth_pass) {
    GpuMesh *mesh = _mesh(item.mesh);
    if (item.surface >= int(mesh->surfaces.size())) {
        return;
    }
    const GpuSurface &surface = mesh->surfaces[size_t(item.surface)];
    if (!program) {
        return;
    }
    if (program != current_program) {
        gl->glUseProgram(program->id());
        current_program = program;
        current_material = nullptr;
        if (program->shadow_map_location() >= 0) {
            gl->glUniform1i(program->shadow_map_location(), 0);
        }
    }
    if (!depth_pass || item.label) {
        _apply_material(*program, item);
    } else if (item.entry->shader) {
        // The depth pass runs the material's vertex stage, which may read its parameters.
        if (current_material != item.material) {
            current_material = item.material;
            _apply_shader(*program, *item.entry->shader);
        }
    }
    if (!depth_pass && program->opaque_location() >= 0) {
        gl->glUniform1i(program->opaque_location(), item.blend == Material::Blend::OPAQUE ? 1 : 0);
    }
    switch (item.cull) {
    case Material::Cull::BACK:
        gl->glEnable(GL_CULL_FACE);
        gl->glCullFace(GL_BACK);
        break;
    case Material::Cull::FRONT:
        gl->glEnable(GL_CULL_FACE);
        gl->glCullFace(GL_FRONT);
        break;
    case Material::Cull::NONE:
        gl->glDisable(GL_CULL_FACE);
        break;
    }
    if (!depth_pass) {
        if (item.depth_test) {
            gl->glEnable(GL_DEPTH_TEST);
        } else {
            gl->glDisable(GL_DEPTH_TEST);
        }
        switch (item.blend) {
        case Material::Blend::OPAQUE:
            gl->glDisable(GL_BLEND);
            gl->glDepthMask(GL_TRUE);
            break;
        case Material::Blend::ALPHA:
            gl->glEnable(GL_BLEND);
            gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            gl->glDepthMask(GL_FALSE);
            break;
        case Material::Blend::ADDITIVE:
            gl->glEnable(GL_BLEND);
            gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            gl->glDepthMask(GL_FALSE);
            break;
        }
    }
    if (program->node_transform_location() >= 0) {
        // The node's world transform; instance transforms are relative to it.
        const QMatrix4x4 node = item.world.to_matrix();
        gl->glUniformMatrix4fv(program->node_transform_location(), 1, GL_FALSE, node.constData());
    }
    int instance_count = 1;
    if (item.instances) {
        GpuInstances *inst = _instances(item.instances, *mesh);
        if (!depth_pass && item.culled_count >= 0) {
            // The view's own share of the instances; the shadow pass draws them all.
            if (item.culled_count == 0 || size_t(item.surface) >= inst->culled_vaos.size()) {
                return;
            }
            instance_count = item.culled_count;
            gl->glBindVertexArray(inst->culled_vaos[size_t(item.surface)]);
        } else {
            instance_count = item.instances->drawn_count();
            gl->glBindVertexArray(inst->vaos[size_t(item.surface)]);
        }
    } else {
        gl->glBindVertexArray(surface.vao);
        // Not instanced: the instance inputs are constants, one identity instance in white.
        gl->glVertexAttrib4f(6, 1, 0, 0, 0);
        gl->glVertexAttrib4f(7, 0, 1, 0, 0);
        gl->glVertexAttrib4f(8, 0, 0, 1, 0);
        gl->glVertexAttrib4f(9, 1, 1, 1, 1);
        gl->glVertexAttrib4f(10, 0, 0, 0, 0);
    }
    if (item.instances) {
        if (surface.indexed) {
            gl->glDrawElementsInstanced(GL_TRIANGLES, surface.count, GL_UNSIGNED_INT, nullptr, instance_count);
        } else {
            gl->glDrawArraysInstanced(GL_TRIANGLES, 0, surface.count, instance_count);
        }
    } else if (surface.indexed) {
        gl->glDrawElements(GL_TRIANGLES, surface.count, GL_UNSIGNED_INT, nullptr);
    } else {
        gl->glDrawArrays(GL_TRIANGLES, 0, surface.count);
    }
    running.draw_calls += 1;
    running.primitives += qint64(surface.triangles) * instance_count;
}

// --- passes ---

void Renderer::_shadow_pass(Scene &scene, FrameBlock &block, const Camera3D &camera, float aspect) {
    const DirectionalLight &sun = *scene.sun;
    Transform3D light_world = scene.sun_world;
    const QVector3D direction = -light_world.basis.column(2).normalized();
    const bool two = sun.shadow_mode == DirectionalLight::ShadowMode::PARALLEL_2_SPLITS;
    ShadowCascades::compute(scene.cascades, camera, aspect, direction, sun.shadow_max_distance, sun.shadow_split, two,
                            SHADOW_RESOLUTION);
    const std::vector<ShadowCascades::Cascade> &cascades = scene.cascades;
    if (cascades.empty()) {
        return;
    }
    _ensure_shadow_atlas();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    // The casters' front faces are the clockwise ones here too: the shadow pass runs before the picture's own
    // set-up, and a context's first frame still has the default (counter-clockwise) order.
    gl->glFrontFace(GL_CW);
    gl->glDepthMask(GL_TRUE);
    gl->glClear(GL_DEPTH_BUFFER_BIT);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LEQUAL);
    gl->glDisable(GL_BLEND);
    gl->glEnable(GL_POLYGON_OFFSET_FILL);
    gl->glPolygonOffset(2.0f, 4.0f);
    FrameBlock pass = block;
    QMatrix4x4 identity;
    put(pass.view, identity);
    // The lowest point of the scene: no surface below it receives a shadow, so a caster's shadow ends there.
    float floor_y = std::numeric_limits<float>::max();
    for (const DrawItem &item : scene.items) {
        if (item.bounds.valid) {
            floor_y = std::min(floor_y, item.bounds.position.y());
        }
    }
    const QMatrix4x4 view = camera.view();
    float slice_near = camera.near_plane;
    for (size_t c = 0; c < cascades.size(); ++c) {
        gl->glViewport(GLint(c) * SHADOW_RESOLUTION, 0, SHADOW_RESOLUTION, SHADOW_RESOLUTION);
        put(pass.projection, cascades[c].view_projection);
        put(pass.view_projection, cascades[c].view_projection);
        _upload_frame(pass);
        const Frustum frustum(cascades[c].view_projection);
        // The part of the view that reads this cascade: a caster whose shadow cannot reach it is left out.
        QMatrix4x4 slice_projection;
        slice_projection.perspective(camera.fov, aspect, std::max(slice_near, 0.001f), cascades[c].end_depth);
        const Frustum slice(slice_projection * view);
        // The lookup's offset along the normal and its filter taps reach a few texels beyond the receiver.
        const float margin = 4.0f * cascades[c].world_texel * std::max(1.0f, sun.shadow_blur);
        slice_near = cascades[c].end_depth;
        // Every caster of the scene, seen or not: a stand behind the camera still shadows the pitch.
        for (const DrawItem &item : scene.items) {
            if (!item.casts_shadow || !frustum.intersects(item.bounds) ||
                !slice.intersects(_shadow_sweep(item.bounds, direction, floor_y, margin))) {
                continue;
            }
            _draw(item, _material_program(*item.entry, PASS_DEPTH), true);
        }
        // Texture space of the atlas: x into the cascade's half, y and depth from [-1, 1] to [0, 1].
        QMatrix4x4 bias;
        bias.translate(0.25f + 0.5f * float(c), 0.5f, 0.5f);
        bias.scale(0.25f, 0.5f, 0.5f);
        put(block.shadow_matrix[c], bias * cascades[c].view_projection);
        block.shadow_texel[c] = cascades[c].world_texel;
    }
    gl->glDisable(GL_POLYGON_OFFSET_FILL);
    const float last = cascades.back().end_depth;
    block.shadow[0] = 1;
    block.shadow[1] = std::clamp(sun.shadow_opacity, 0.0f, 1.0f);
    block.shadow[2] = std::max(0.0f, sun.shadow_blur);
    block.shadow[3] = float(cascades.size());
    block.shadow_splits[0] = cascades.front().end_depth;
    block.shadow_splits[1] = last;
    block.shadow_splits[2] = last * 0.9f;
    block.shadow_splits[3] = 1.0f / float(2 * SHADOW_RESOLUTION);
}

// The box that holds a caster and its shadow: the caster's box swept along the light down to `floor_y` (or,
// for a light that barely falls, far along it), grown by `margin`.
Aabb Renderer::_shadow_sweep(const Aabb &caster, const QVector3D &direction, float floor_y, float margin) {
    const QVector3D d = direction.normalized();
    const float reach = d.y() < -0.05f ? std::max(0.0f, caster.end().y() - floor_y) / -d.y()
                                       : ShadowCascades::CASTER_REACH * 4.0f;
    const Aabb moved(caster.position + d * reach, caster.size);
    return caster.merged(moved).grown(margin);
}

void Renderer::_draw_sky(const Environment &environment) {
    GlProgram *program = _material_program(*_material_entry(environment.sky), PASS_SKY);
    if (!program) {
        return;
    }
    gl->glUseProgram(program->id());
    current_program = program;
    current_material = nullptr;
    _apply_shader(*program, *environment.sky);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LEQUAL);
    gl->glDepthMask(GL_FALSE);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_CULL_FACE);
    gl->glBindVertexArray(empty_vao);
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    running.draw_calls += 1;
    running.primitives += 1;
}

void Renderer::_present(const RenderTarget &target, GLuint destination, QSize size) {
    if (!present_program_resolved) {
        present_program_resolved = true;
        present_program = _program(PRESENT_SHADER, PASS_PRESENT);
    }
    GlProgram *program = present_program;
    gl->glBindFramebuffer(GL_FRAMEBUFFER, destination);
    gl->glViewport(0, 0, size.width(), size.height());
    if (!program) {
        return;
    }
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_CULL_FACE);
    gl->glUseProgram(program->id());
    current_program = program;
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, target.scene_color);
    if (auto *u = program->uniform(QStringLiteral("engine_scene"))) {
        gl->glUniform1i(u->location, 0);
    }
    gl->glBindVertexArray(empty_vao);
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Graphics-time measurement (desktop GL): reads the query of an earlier frame when it is ready and starts one
// for this frame when none is in flight. True when this frame is measured.
bool Renderer::_begin_gpu_timer() {
    if (!time_query) {
        return false;
    }
    if (time_query_pending) {
        GLuint available = 0;
        gl->glGetQueryObjectuiv(time_query, GL_QUERY_RESULT_AVAILABLE, &available);
        if (available) {
            GLuint nanoseconds = 0;
            gl->glGetQueryObjectuiv(time_query, GL_QUERY_RESULT, &nanoseconds);
            last_gpu_ms = double(nanoseconds) / 1e6;
            time_query_pending = false;
        }
    }
    if (time_query_pending) {
        return false;
    }
    gl->glBeginQuery(GL_TIME_ELAPSED, time_query);
    return true;
}

// The camera, the sun and the local lights into the frame block.
void Renderer::_pack_view(Scene &scene, const Camera3D &camera, QSize size, FrameBlock &block) const {
    const float aspect = float(size.width()) / float(size.height());
    const QMatrix4x4 projection = camera.projection(aspect);
    const QMatrix4x4 view = camera.view();
    scene.view_projection = projection * view;
    put(block.view, view);
    put(block.projection, projection);
    put(block.view_projection, scene.view_projection);
    put(block.inverse_view, view.inverted());
    put(block.inverse_projection, projection.inverted());
    scene.eye = camera.global_position();
    put(block.camera_position, QVector4D(scene.eye, 1));
    put(block.viewport, QVector4D(float(size.width()), float(size.height()), 1.0f / float(size.width()),
                                  1.0f / float(size.height())));
    if (scene.sun) {
        const QVector3D toward = scene.sun_world.basis.column(2).normalized();
        put(block.sun_direction, QVector4D(toward, 1));
        put(block.sun_color,
            QVector4D((linear(scene.sun->color) * scene.sun->energy).toVector3D(), scene.sun->specular));
    }
    int n = 0;
    for (const Scene::Local &local : scene.locals) {
        const QVector3D p = local.world.origin;
        const QVector3D d = -local.world.basis.column(2).normalized();
        float range = 0, cone = -2, angular = 1, distance = 1;
        if (local.spot) {
            range = local.spot->range;
            cone = std::cos(std::clamp(local.spot->cone_angle, 0.0f, 180.0f) * float(M_PI) / 180.0f);
            angular = local.spot->angular_attenuation;
            distance = local.spot->distance_attenuation;
        } else if (local.point) {
            range = local.point->range;
            distance = local.point->distance_attenuation;
        }
        put(block.light_position[n], QVector4D(p, range));
        put(block.light_direction[n], QVector4D(d, cone));
        put(block.light_color[n],
            QVector4D((linear(local.light->color) * local.light->energy).toVector3D(), local.light->specular));
        put(block.light_falloff[n], QVector4D(angular, distance, 0, 0));
        ++n;
    }
    block.counts[0] = float(n);
}

// What the view sees: items inside the frustum, labels also within their visibility distance, with their
// depth along the view for the back-to-front order.
void Renderer::_cull(Scene &scene, const Camera3D &camera) {
    const Frustum frustum(scene.view_projection);
    const QVector3D forward = -camera.global_transform().basis.column(2).normalized();
    for (DrawItem &item : scene.items) {
        if (!frustum.intersects(item.bounds)) {
            continue;
        }
        if (item.max_distance > 0 && (item.world.origin - scene.eye).length() > item.max_distance) {
            continue;
        }
        item.depth = QVector3D::dotProduct(item.bounds.center() - scene.eye, forward);
        item.culled_count = -1;
        if (item.cull_instances && !_cull_instances(item, frustum)) {
            continue;
        }
        scene.visible.push_back(&item);
    }
}

// Packs the instances of `item` that the view sees into the instance record's own buffer, uploading only when
// the seen set or the instances changed since the last view. False when the view sees none of them.
bool Renderer::_cull_instances(DrawItem &item, const Frustum &frustum) {
    GpuMesh *mesh = _mesh(item.mesh);
    GpuInstances &gpu = *_instances(item.instances, *mesh);
    const InstancedMesh &instances = *item.instances;
    const int count = instances.drawn_count();
    const Aabb box = item.mesh->aabb();
    if (box.is_empty()) {
        return true;
    }
    const QVector3D centre = box.center(), half = box.size * 0.5f;
    scratch_indices.clear();
    const float *data = instances.data();
    const Basis &node = item.world.basis;
    for (int i = 0; i < count; ++i) {
        const float *row = data + size_t(i) * InstancedMesh::FLOATS_PER_INSTANCE;
        // The instance's rows place it in the node's frame, the node's world transform in the world: the box
        // around the mesh's box under both, from its centre and half extents.
        const QVector3D local_centre(row[0] * centre.x() + row[1] * centre.y() + row[2] * centre.z() + row[3],
                                     row[4] * centre.x() + row[5] * centre.y() + row[6] * centre.z() + row[7],
                                     row[8] * centre.x() + row[9] * centre.y() + row[10] * centre.z() + row[11]);
        const QVector3D c = item.world.xform(local_centre);
        QVector3D e;
        for (int r = 0; r < 3; ++r) {
            float extent = 0;
            for (int k = 0; k < 3; ++k) {
                const float m = node.at(r, 0) * row[k] + node.at(r, 1) * row[4 + k] + node.at(r, 2) * row[8 + k];
                extent += std::fabs(m) * half[k];
            }
            e[r] = extent;
        }
        if (frustum.intersects(Aabb(c - e, 2.0f * e))) {
            scratch_indices.push_back(i);
        }
    }
    if (int(scratch_indices.size()) == count) {
        return true;  // all seen: the full buffer serves
    }
    item.culled_count = int(scratch_indices.size());
    if (scratch_indices.empty()) {
        return false;
    }
    const GLsizeiptr stride = InstancedMesh::FLOATS_PER_INSTANCE * sizeof(float);
    if (scratch_indices != gpu.culled || gpu.culled_revision != instances.revision() || !gpu.culled_buffer) {
        gpu.packed.resize(scratch_indices.size() * InstancedMesh::FLOATS_PER_INSTANCE);
        for (size_t k = 0; k < scratch_indices.size(); ++k) {
            std::memcpy(gpu.packed.data() + k * InstancedMesh::FLOATS_PER_INSTANCE,
                        data + size_t(scratch_indices[k]) * InstancedMesh::FLOATS_PER_INSTANCE, size_t(stride));
        }
        if (!gpu.culled_buffer) {
            gl->glGenBuffers(1, &gpu.culled_buffer);
        }
        gl->glBindBuffer(GL_ARRAY_BUFFER, gpu.culled_buffer);
        gl->glBufferData(GL_ARRAY_BUFFER, stride * GLsizeiptr(scratch_indices.size()), gpu.packed.data(),
                         GL_DYNAMIC_DRAW);
        gpu.culled.swap(scratch_indices);
        gpu.culled_revision = instances.revision();
    }
    if (gpu.culled_vaos.size() != mesh->surfaces.size() || gpu.culled_mesh_revision != mesh->revision) {
        for (GLuint vao : gpu.culled_vaos) {
            gl->glDeleteVertexArrays(1, &vao);
        }
        gpu.culled_vaos.clear();
        for (const GpuSurface &surface : mesh->surfaces) {
            gpu.culled_vaos.push_back(_instance_vao(surface, gpu.culled_buffer));
        }
        gpu.culled_mesh_revision = mesh->revision;
    }
    return true;
}

// The surface program of every visible item, and the two drawing orders: opaque items near to far, transparent
// ones far to near. Ties keep the gathering order (the items lie in one array, so their addresses are that
// order), as a stable sort would, without its buffer.
void Renderer::_sort_passes(Scene &scene) {
    // A rasteriser that runs both sides of a branch pays for a shadow lookup or a pass over the local lights as
    // much where it is switched off as where it is on: a surface that gets no shadow, or a frame without local
    // lights, is drawn by a program without them.
    const int lit = scene.locals.empty() ? 0 : ShaderSource::LOCAL_LIGHTS;
    const int shadowed = scene.cascades.empty() ? 0 : ShaderSource::SUN_SHADOW;
    for (DrawItem *item : scene.visible) {
        if (item->label) {
            const int features = lit | shadowed;
            if (!label_program_resolved[features]) {
                label_program_resolved[features] = true;
                label_programs[features] = _program(LABEL_SHADER, surface_slot(features));
            }
            item->program = label_programs[features];
        } else {
            const int features = lit | (item->material->receives_shadow() ? shadowed : 0);
            item->program = _material_program(*item->entry, surface_slot(features));
        }
        if (item->program) {
            (item->transparent ? scene.transparent : scene.opaque).push_back(item);
        }
    }
    // Near to far: under a rasteriser that shades in software, every covered fragment that the depth test
    // rejects before shading is work saved, and that is most of a frame's cost. Switching programs and
    // materials more often costs far less.
    std::sort(scene.opaque.begin(), scene.opaque.end(), [](const DrawItem *a, const DrawItem *b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a < b;
    });
    std::sort(scene.transparent.begin(), scene.transparent.end(), [](const DrawItem *a, const DrawItem *b) {
        if (a->depth != b->depth) return a->depth > b->depth;
        return a < b;
    });
}

void Renderer::_clear(const RenderTarget &target, QSize scene_size, const RenderSettings &settings,
                      const Scene &scene) {
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target.draw_fbo());
    gl->glViewport(0, 0, scene_size.width(), scene_size.height());
    if (!gles) {
        gl->glEnable(GL_FRAMEBUFFER_SRGB);
    }
    gl->glFrontFace(GL_CW);
    gl->glDepthMask(GL_TRUE);
    gl->glDepthFunc(GL_LEQUAL);
    const QColor background = scene.environment ? scene.environment->background_color : QColor(Qt::black);
    // A transparent background is cleared to nothing at all: the picture is read back with premultiplied
    // alpha, where a colour under zero alpha would be added to whatever the picture is later drawn over.
    const QVector4D clear =
        settings.transparent_background ? QVector4D(0, 0, 0, 0) : QVector4D(linear(background).toVector3D(), 1);
    gl->glClearColor(clear.x(), clear.y(), clear.z(), clear.w());
    gl->glClearDepthf(1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::_opaque_pass(Scene &scene) {
    int unflushed = 0;
    for (const DrawItem *item : scene.opaque) {
        _draw(*item, item->program, false);
        // A software rasteriser shades nothing of what it is given until a flush, and it sets up and sorts
        // the triangles on this thread alone: handed over in batches, the work drawn so far is shaded by its
        // other threads while this one goes on with the rest of the frame. The picture is the same.
        if (flush_in_batches && ++unflushed == SUBMIT_BATCH) {
            gl->glFlush();
            unflushed = 0;
        }
    }
}

void Renderer::_transparent_pass(Scene &scene) {
    for (const DrawItem *item : scene.transparent) {
        _draw(*item, item->program, false);
    }
}

// --- frames and viewports ---

// The multisampled picture into the single-sampled one that presenting reads.
void Renderer::_resolve(const RenderTarget &target, int samples, QSize scene_size) {
    if (samples > 0) {
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, target.msaa_fbo);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.scene_fbo);
        gl->glBlitFramebuffer(0, 0, scene_size.width(), scene_size.height(), 0, 0, scene_size.width(),
                              scene_size.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (!gles) {
        gl->glDisable(GL_FRAMEBUFFER_SRGB);
    }
}

void Renderer::_end_frame(bool measuring, const QElapsedTimer &timer) {
    if (measuring) {
        gl->glEndQuery(GL_TIME_ELAPSED);
        time_query_pending = true;
    }
    running.gpu_ms = last_gpu_ms;
    gl->glBindVertexArray(0);
    gl->glUseProgram(0);
    current_program = nullptr;
    gl->glActiveTexture(GL_TEXTURE0);
    if (++frame_counter % 600 == 0) {
        _prune();
    }
    running.cpu_ms = double(timer.nsecsElapsed()) / 1e6;
    last_stats = running;
}

bool Renderer::render(Node3D *world, Camera3D *camera, RenderTarget &target, std::optional<GLuint> destination,
                      QSize size, const RenderSettings &settings) {
    QElapsedTimer timer;
    timer.start();
    running = FrameStats();
    if (!_initialize() || !world || size.isEmpty()) {
        return false;
    }
    const float scale = std::clamp(settings.render_scale, 0.1f, 1.0f);
    const QSize scene_size(std::max(1, int(std::lround(size.width() * scale))),
                           std::max(1, int(std::lround(size.height() * scale))));
    const int samples = settings.msaa ? std::min(4, max_samples) : 0;
    if (!target.ensure(*gl, scene_size, samples, destination ? QSize() : size)) {
        return false;
    }
    const GLuint final_fbo = destination ? *destination : target.output_fbo;
    const bool measuring = _begin_gpu_timer();

    std::unique_ptr<Scene> nested;
    if (!frame) {
        frame = std::make_unique<Scene>();
    }
    Scene &scene = in_frame ? *(nested = std::make_unique<Scene>()) : *frame;
    const bool outer = !in_frame;
    in_frame = true;
    scene.clear();
    _gather(world, world->parent() ? world->parent()->global_transform() : Transform3D(), scene, true);

    FrameBlock block{};
    if (scene.environment) {
        put(block.ambient, linear(scene.environment->ambient_color) * scene.environment->ambient_energy);
    }
    const bool drawing_3d = camera && settings.enabled_3d;
    const bool sky = drawing_3d && scene.environment &&
                     scene.environment->background == Environment::Background::SKY && scene.environment->sky;
    if (drawing_3d) {
        _pack_view(scene, *camera, size, block);
        _cull(scene, *camera);
        if (scene.sun && scene.sun->shadow_enabled) {
            _shadow_pass(scene, block, *camera, float(size.width()) / float(size.height()));
        }
        _sort_passes(scene);
    }
    _clear(target, scene_size, settings, scene);
    if (drawing_3d) {
        _upload_frame(block);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, shadow_map);
        current_program = nullptr;
        current_material = nullptr;
        _opaque_pass(scene);
        if (sky) {
            _draw_sky(*scene.environment);
        }
        _transparent_pass(scene);
        gl->glDepthMask(GL_TRUE);
        gl->glDisable(GL_BLEND);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glBindVertexArray(0);
    }
    _resolve(target, samples, scene_size);
    _present(target, final_fbo, size);
    // The lists keep their capacity but let go of the meshes, materials and textures they point to.
    scene.clear();
    if (outer) {
        in_frame = false;
    }
    _end_frame(measuring, timer);
    return true;
}

bool Renderer::render_viewport(Viewport3D &viewport, Node3D *world) {
    auto &target = viewport_targets[&viewport];
    if (!target) {
        target = std::make_unique<RenderTarget>();
    }
    RenderSettings settings;
    settings.render_scale = viewport.render_scale;
    settings.msaa = viewport.msaa;
    settings.transparent_background = viewport.transparent_background;
    Camera3D *camera = Camera3D::find_current(&viewport);
    Node3D *drawn = viewport.has_own_world() || !world ? viewport.world() : world;
    if (!render(drawn, camera, *target, std::nullopt, viewport.size(), settings)) {
        return false;
    }
    viewport.deliver_frame(target->read_output(*gl));
    return true;
}

int Renderer::release_idle_viewport_targets() {
    if (!initialized || !QOpenGLContext::currentContext()) {
        return 0;
    }
    gl = QOpenGLContext::currentContext()->extraFunctions();
    int released = 0;
    for (auto it = viewport_targets.begin(); it != viewport_targets.end();) {
        const auto &live = Viewport3D::all();
        const bool alive = std::find(live.begin(), live.end(), it->first) != live.end();
        if (alive && it->first->update_mode() == Viewport3D::Update::ALWAYS) {
            ++it;
            continue;
        }
        it->second->release(*gl);
        it = viewport_targets.erase(it);
        ++released;
    }
    return released;
}

void Renderer::render_shared_viewports(Node3D *world) {
    // A copy: delivering a frame may create or delete viewports.
    const std::vector<Viewport3D *> viewports = Viewport3D::all();
    for (Viewport3D *viewport : viewports) {
        const auto &live = Viewport3D::all();
        if (std::find(live.begin(), live.end(), viewport) == live.end()) {
            continue;  // deleted by a listener of an earlier viewport's frame
        }
        if (viewport->has_own_world() || !viewport->needs_render()) {
            continue;
        }
        // The view may show a subtree of a larger tree: what counts is that the viewport looks into it.
        bool inside = false;
        for (Node3D *node = viewport->parent(); node; node = node->parent()) {
            if (node == world) {
                inside = true;
                break;
            }
            if (auto *enclosing = dynamic_cast<Viewport3D *>(node); enclosing && enclosing->has_own_world()) {
                break;  // it looks into that viewport's world instead
            }
        }
        if (inside) {
            render_viewport(*viewport, world);
        }
    }
}

void Renderer::_prune() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second->source.expired()) {
            _free(*it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = instance_buffers.begin(); it != instance_buffers.end();) {
        if (it->second->source.expired()) {
            _free(*it->second);
            it = instance_buffers.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second->source.expired()) {
            gl->glDeleteTextures(1, &it->second->texture);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = material_entries.begin(); it != material_entries.end();) {
        if (it->second->source.expired()) {
            it = material_entries.erase(it);
        } else {
            ++it;
        }
    }
    const auto &live = Viewport3D::all();
    for (auto it = viewport_targets.begin(); it != viewport_targets.end();) {
        if (std::find(live.begin(), live.end(), it->first) == live.end()) {
            it->second->release(*gl);
            it = viewport_targets.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kovrat
