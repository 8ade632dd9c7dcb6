#include "engine/render/renderer.h"

#include "core/base/log.h"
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

// The six planes of a view-projection matrix, pointing inward (Gribb and Hartmann).
struct Frustum {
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
};

struct Renderer::GpuTexture {
    std::weak_ptr<Texture> source;
    GLuint texture = 0;
    uint64_t revision = 0;
};

struct Renderer::ProgramEntry {
    GlProgram passes[4];
    bool tried[4] = {false, false, false, false};
};

struct Renderer::DrawItem {
    std::shared_ptr<Mesh> mesh;
    int surface = 0;
    std::shared_ptr<InstancedMesh> instances;
    const Material *material = nullptr;
    GlProgram *program = nullptr;
    Transform3D world;
    Aabb bounds;
    float depth = 0;
    bool casts_shadow = false;
    bool transparent = false;
    bool depth_test = true;
    Material::Blend blend = Material::Blend::OPAQUE;
    Material::Cull cull = Material::Cull::BACK;
    // Labels and images.
    bool label = false;
    std::shared_ptr<Texture> label_texture;
    QVector2D label_size;
    QColor label_modulate;
    bool label_billboard = false;
    bool label_shaded = false;
    float max_distance = 0;  // 0: no limit
};

struct Renderer::Scene {
    std::vector<DrawItem> items;
    const DirectionalLight *sun = nullptr;
    Transform3D sun_world;
    struct Local {
        const Light3D *light;
        Transform3D world;
    };
    std::vector<Local> locals;
    const Environment *environment = nullptr;
};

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
    gl->glGenBuffers(1, &frame_buffer);
    gl->glBindBuffer(GL_UNIFORM_BUFFER, frame_buffer);
    gl->glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    gl->glGenVertexArrays(1, &empty_vao);
    gl->glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    // Shadow atlas: the two cascades side by side.
    gl->glGenTextures(1, &shadow_map);
    gl->glBindTexture(GL_TEXTURE_2D, shadow_map);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 2 * SHADOW_RESOLUTION, SHADOW_RESOLUTION, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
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
    if (!gles) {
        gl->glGenQueries(1, &time_query);
    }
    label_quad = PrimitiveMeshes::quad(QVector2D(1, 1));
    default_material = StandardMaterial::create();
    initialized = true;
    return true;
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
        gl->glDeleteFramebuffers(1, &shadow_fbo);
        gl->glDeleteTextures(1, &shadow_map);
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
    viewport_targets.clear();
    frame_buffer = empty_vao = shadow_fbo = shadow_map = 0;
    current_program = nullptr;
    current_material = nullptr;
    initialized = false;
}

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
}

GlProgram *Renderer::_program(const QString &name, int pass) {
    std::unique_ptr<ProgramEntry> &entry = programs[name];
    if (!entry) {
        entry = std::make_unique<ProgramEntry>();
    }
    if (!entry->tried[pass]) {
        entry->tried[pass] = true;
        const std::optional<ShaderSource> source =
            pass == PASS_PRESENT ? std::optional<ShaderSource>(ShaderSource()) : ShaderSource::load(name);
        if (source) {
            const auto p = ShaderSource::Pass(pass);
            entry->passes[pass].build(*gl, name, source->compose(p, ShaderSource::Stage::VERTEX, gles),
                                      source->compose(p, ShaderSource::Stage::FRAGMENT, gles));
        } else {
            Log::event(QStringLiteral("shader_missing"), {{QStringLiteral("shader"), name}});
        }
    }
    GlProgram &program = entry->passes[pass];
    return program.is_valid() ? &program : nullptr;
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
            GLuint vao = 0;
            gl->glGenVertexArrays(1, &vao);
            gl->glBindVertexArray(vao);
            bind_vertex_attributes(*gl, s.vbo);
            gl->glBindBuffer(GL_ARRAY_BUFFER, gpu.buffer);
            for (GLuint a = 0; a < 5; ++a) {
                gl->glEnableVertexAttribArray(6 + a);
                gl->glVertexAttribPointer(6 + a, 4, GL_FLOAT, GL_FALSE, GLsizei(stride),
                                          reinterpret_cast<void *>(size_t(a) * 4 * sizeof(float)));
                gl->glVertexAttribDivisor(6 + a, 1);
            }
            if (s.ibo) {
                gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
            }
            gl->glBindVertexArray(0);
            gpu.vaos.push_back(vao);
        }
        gpu.mesh_id = mesh_id;
        gpu.mesh_revision = mesh.revision;
    }
    return &gpu;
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
            gl->glGenerateMipmap(GL_TEXTURE_2D);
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

void Renderer::_gather(Node3D *node, const Transform3D &parent, Scene &scene, bool is_root) {
    if (!node->is_visible() || (!is_root && dynamic_cast<Viewport3D *>(node))) {
        return;
    }
    const Transform3D world = parent * node->transform();
    auto add_surfaces = [&](const std::shared_ptr<Mesh> &mesh, const std::shared_ptr<InstancedMesh> &instances,
                            const VisualNode &visual, auto material_of) {
        if (!mesh || (instances && instances->drawn_count() == 0)) {
            return;
        }
        const Aabb bounds = visual.bounds().transformed(world);
        for (int i = 0; i < mesh->surface_count(); ++i) {
            DrawItem item;
            item.mesh = mesh;
            item.surface = i;
            item.instances = instances;
            std::shared_ptr<Material> material = material_of(i);
            item.material = material ? material.get() : default_material.get();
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
            add_surfaces(inst->instances()->mesh(), inst->instances(), *inst,
                         [&](int i) { return inst->surface_material(i); });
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
            scene.locals.push_back({light, world});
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

void Renderer::_upload_frame(const FrameBlock &block) {
    gl->glBindBuffer(GL_UNIFORM_BUFFER, frame_buffer);
    gl->glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &block);
    gl->glBindBufferBase(GL_UNIFORM_BUFFER, 0, frame_buffer);
}

void Renderer::_apply_standard(GlProgram &program, const StandardMaterial &m) {
    auto set1 = [&](const char *name, float v) {
        if (auto *u = program.uniform(QLatin1String(name))) {
            gl->glUniform1f(u->location, v);
        }
    };
    auto seti = [&](const char *name, int v) {
        if (auto *u = program.uniform(QLatin1String(name))) {
            gl->glUniform1i(u->location, v);
        }
    };
    const QVector4D albedo = linear(m.albedo_color);
    if (auto *u = program.uniform(QStringLiteral("albedo_color"))) {
        gl->glUniform4f(u->location, albedo.x(), albedo.y(), albedo.z(), albedo.w());
    }
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, _texture(m.albedo_texture.get(), m.albedo_texture));
    seti("albedo_texture", 1);
    seti("use_texture", m.albedo_texture ? 1 : 0);
    seti("triplanar", m.triplanar ? 1 : 0);
    if (auto *u = program.uniform(QStringLiteral("uv_scale"))) {
        gl->glUniform3f(u->location, m.uv_scale.x(), m.uv_scale.y(), m.uv_scale.z());
    }
    set1("roughness", m.roughness);
    set1("metallic", m.metallic);
    set1("specular", m.specular);
    const QVector4D emission = linear(m.emission) * m.emission_energy;
    if (auto *u = program.uniform(QStringLiteral("emission"))) {
        gl->glUniform3f(u->location, emission.x(), emission.y(), emission.z());
    }
    seti("unshaded", m.unshaded ? 1 : 0);
    seti("vertex_color_albedo", m.albedo_from_vertex_color ? 1 : 0);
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
    if (auto *standard = dynamic_cast<const StandardMaterial *>(item.material)) {
        _apply_standard(program, *standard);
    } else if (auto *shader = dynamic_cast<const ShaderMaterial *>(item.material)) {
        _apply_shader(program, *shader);
    }
}

void Renderer::_draw(DrawItem &item, bool depth_pass) {
    GpuMesh *mesh = _mesh(item.mesh);
    if (item.surface >= int(mesh->surfaces.size())) {
        return;
    }
    const GpuSurface &surface = mesh->surfaces[size_t(item.surface)];
    GlProgram *program = item.program;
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
    } else if (auto *shader = dynamic_cast<const ShaderMaterial *>(item.material)) {
        // The depth pass runs the material's vertex stage, which may read its parameters.
        if (current_material != item.material) {
            current_material = item.material;
            _apply_shader(*program, *shader);
        }
    }
    if (!depth_pass && program->receive_shadow_location() >= 0) {
        gl->glUniform1i(program->receive_shadow_location(), item.material ? item.material->receives_shadow() : 1);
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
        instance_count = item.instances->drawn_count();
        gl->glBindVertexArray(inst->vaos[size_t(item.surface)]);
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

void Renderer::_render_shadows(Scene &scene, FrameBlock &block, const Camera3D &camera, float aspect) {
    const DirectionalLight &sun = *scene.sun;
    Transform3D light_world = scene.sun_world;
    const QVector3D direction = -light_world.basis.column(2).normalized();
    const bool two = sun.shadow_mode == DirectionalLight::ShadowMode::PARALLEL_2_SPLITS;
    const auto cascades = ShadowCascades::compute(camera, aspect, direction, sun.shadow_max_distance, sun.shadow_split,
                                                  two, SHADOW_RESOLUTION);
    if (cascades.empty()) {
        return;
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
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
    for (size_t c = 0; c < cascades.size(); ++c) {
        gl->glViewport(GLint(c) * SHADOW_RESOLUTION, 0, SHADOW_RESOLUTION, SHADOW_RESOLUTION);
        put(pass.projection, cascades[c].view_projection);
        put(pass.view_projection, cascades[c].view_projection);
        _upload_frame(pass);
        const Frustum frustum(cascades[c].view_projection);
        for (DrawItem &item : scene.items) {
            if (!item.casts_shadow || !frustum.intersects(item.bounds)) {
                continue;
            }
            // The depth program, looked up once for all cascades. These items are not the ones drawn
            // afterwards (those are the culled copies, given their surface programs), so it can be kept here.
            if (!item.program) {
                auto *shader = dynamic_cast<const ShaderMaterial *>(item.material);
                item.program = _program(shader ? shader->shader() : STANDARD_SHADER, PASS_DEPTH);
            }
            _draw(item, true);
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

void Renderer::_draw_sky(const Environment &environment) {
    GlProgram *program = _program(environment.sky->shader(), PASS_SKY);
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
    GlProgram *program = _program(PRESENT_SHADER, PASS_PRESENT);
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
    if (time_query) {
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
        if (!time_query_pending) {
            gl->glBeginQuery(GL_TIME_ELAPSED, time_query);
        }
    }
    const bool measuring = time_query && !time_query_pending;

    Scene scene;
    _gather(world, world->parent() ? world->parent()->global_transform() : Transform3D(), scene, true);
    const float aspect = float(size.width()) / float(size.height());

    FrameBlock block{};
    QColor background = Qt::black;
    if (scene.environment) {
        background = scene.environment->background_color;
        put(block.ambient, linear(scene.environment->ambient_color) * scene.environment->ambient_energy);
    }
    const bool sky = settings.enabled_3d && scene.environment && camera &&
                     scene.environment->background == Environment::Background::SKY && scene.environment->sky;

    if (camera && settings.enabled_3d) {
        const QMatrix4x4 projection = camera->projection(aspect);
        const QMatrix4x4 view = camera->view();
        const QMatrix4x4 view_projection = projection * view;
        put(block.view, view);
        put(block.projection, projection);
        put(block.view_projection, view_projection);
        put(block.inverse_view, view.inverted());
        put(block.inverse_projection, projection.inverted());
        const QVector3D eye = camera->global_position();
        put(block.camera_position, QVector4D(eye, 1));
        put(block.viewport, QVector4D(float(size.width()), float(size.height()), 1.0f / float(size.width()),
                                      1.0f / float(size.height())));
        if (scene.sun) {
            const QVector3D toward = scene.sun_world.basis.column(2).normalized();
            put(block.sun_direction, QVector4D(toward, 1));
            put(block.sun_color, QVector4D((linear(scene.sun->color) * scene.sun->energy).toVector3D(),
                                           scene.sun->specular));
        }
        int n = 0;
        for (const auto &local : scene.locals) {
            const QVector3D p = local.world.origin;
            const QVector3D d = -local.world.basis.column(2).normalized();
            float range = 0, cone = -2, angular = 1, distance = 1;
            if (auto *spot = dynamic_cast<const SpotLight *>(local.light)) {
                range = spot->range;
                cone = std::cos(std::clamp(spot->cone_angle, 0.0f, 180.0f) * float(M_PI) / 180.0f);
                angular = spot->angular_attenuation;
                distance = spot->distance_attenuation;
            } else if (auto *point = dynamic_cast<const PointLight *>(local.light)) {
                range = point->range;
                distance = point->distance_attenuation;
            }
            put(block.light_position[n], QVector4D(p, range));
            put(block.light_direction[n], QVector4D(d, cone));
            put(block.light_color[n],
                QVector4D((linear(local.light->color) * local.light->energy).toVector3D(), local.light->specular));
            put(block.light_falloff[n], QVector4D(angular, distance, 0, 0));
            ++n;
        }
        block.counts[0] = float(n);

        // Cull against the view; labels also against their visibility distance.
        const Frustum frustum(view_projection);
        const QVector3D forward = -camera->global_transform().basis.column(2).normalized();
        std::vector<DrawItem> visible;
        visible.reserve(scene.items.size());
        for (DrawItem &item : scene.items) {
            if (!frustum.intersects(item.bounds)) {
                continue;
            }
            if (item.max_distance > 0 && (item.world.origin - eye).length() > item.max_distance) {
                continue;
            }
            item.depth = QVector3D::dotProduct(item.bounds.center() - eye, forward);
            visible.push_back(item);
        }
        if (scene.sun && scene.sun->shadow_enabled) {
            _render_shadows(scene, block, *camera, aspect);
        }
        for (DrawItem &item : visible) {
            if (item.label) {
                item.program = _program(LABEL_SHADER, PASS_SURFACE);
            } else if (auto *shader = dynamic_cast<const ShaderMaterial *>(item.material)) {
                item.program = _program(shader->shader(), PASS_SURFACE);
            } else {
                item.program = _program(STANDARD_SHADER, PASS_SURFACE);
            }
        }
        scene.items = std::move(visible);
    }

    gl->glBindFramebuffer(GL_FRAMEBUFFER, target.draw_fbo());
    gl->glViewport(0, 0, scene_size.width(), scene_size.height());
    if (!gles) {
        gl->glEnable(GL_FRAMEBUFFER_SRGB);
    }
    gl->glFrontFace(GL_CW);
    gl->glDepthMask(GL_TRUE);
    gl->glDepthFunc(GL_LEQUAL);
    // A transparent background is cleared to nothing at all: the picture is read back with premultiplied
    // alpha, where a colour under zero alpha would be added to whatever the picture is later drawn over.
    const QVector4D clear =
        settings.transparent_background ? QVector4D(0, 0, 0, 0) : QVector4D(linear(background).toVector3D(), 1);
    gl->glClearColor(clear.x(), clear.y(), clear.z(), clear.w());
    gl->glClearDepthf(1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (camera && settings.enabled_3d) {
        _upload_frame(block);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, shadow_map);
        current_program = nullptr;
        current_material = nullptr;
        std::vector<DrawItem *> opaque, transparent;
        for (DrawItem &item : scene.items) {
            if (item.program) {
                (item.transparent ? transparent : opaque).push_back(&item);
            }
        }
        // Opaque: grouped by program and material, so each is set once. Transparent: far to near.
        std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem *a, const DrawItem *b) {
            return a->program != b->program ? a->program < b->program : a->material < b->material;
        });
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const DrawItem *a, const DrawItem *b) { return a->depth > b->depth; });
        for (DrawItem *item : opaque) {
            _draw(*item, false);
        }
        if (sky) {
            _draw_sky(*scene.environment);
        }
        for (DrawItem *item : transparent) {
            _draw(*item, false);
        }
        gl->glDepthMask(GL_TRUE);
        gl->glDisable(GL_BLEND);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glBindVertexArray(0);
    }
    if (samples > 0) {
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, target.msaa_fbo);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.scene_fbo);
        gl->glBlitFramebuffer(0, 0, scene_size.width(), scene_size.height(), 0, 0, scene_size.width(),
                              scene_size.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (!gles) {
        gl->glDisable(GL_FRAMEBUFFER_SRGB);
    }
    _present(target, final_fbo, size);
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
