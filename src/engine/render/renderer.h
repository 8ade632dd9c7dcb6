#pragma once

#include "engine/render/frame_stats.h"
#include "engine/render/gl_program.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_target.h"
#include "engine/render/shader_source.h"
#include "engine/scene/aabb.h"
#include "engine/scene/transform3d.h"

#include <QElapsedTimer>
#include <QOpenGLExtraFunctions>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kovrat {

class Camera3D;
class Environment;
class InstancedMesh;
class Material;
class Mesh;
class Node3D;
class ShaderMaterial;
class StandardMaterial;
class Texture;
class Viewport3D;
struct FrameBlock;

// The forward renderer: draws a scene tree from a camera into a framebuffer. Per frame it gathers the visible
// nodes, culls them against the view, renders the directional light's shadow cascades, then draws opaque
// surfaces, the sky and the transparent surfaces (back to front) into a linear sRGB target, and finally scales
// and encodes that picture into the destination.
//
// GPU copies of meshes, instance buffers, textures and programs are made on first use and kept per renderer;
// they belong to the GL context current while rendering. `release` frees them all (call it before the context
// goes away); the next frame builds them again.
class Renderer {
public:
    static constexpr int SHADOW_RESOLUTION = 1024;
    static constexpr int MAX_LOCAL_LIGHTS = 4;
    // Instanced meshes with at least this many instances are culled instance by instance in the view.
    static constexpr int CULLED_INSTANCES_MIN = 64;

    Renderer();
    ~Renderer();
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    // Draws `world` from `camera` into `destination` (a framebuffer of `size` pixels), or, without one, into
    // the target's own output buffer for reading back. False when GL is unusable or a framebuffer fails.
    bool render(Node3D *world, Camera3D *camera, RenderTarget &target, std::optional<GLuint> destination, QSize size,
                const RenderSettings &settings);
    // Renders an offscreen viewport and hands it its picture: its own world, or `world` when given (the world
    // a view shows, for a viewport that looks into it), else the world it sits in.
    bool render_viewport(Viewport3D &viewport, Node3D *world = nullptr);
    // Renders the viewports that draw `world` from a camera of their own (a rear view) and want a frame: those
    // inside `world`'s subtree without a world of their own between them and `world`.
    void render_shared_viewports(Node3D *world);
    // Frees the framebuffers of the viewports that do not draw every frame (their pictures were read back; the
    // next frame asked of one makes its framebuffers again), and says how many it freed. The current context
    // must be this renderer's.
    int release_idle_viewport_targets();

    void release();
    const FrameStats &stats() const { return last_stats; }

    // The GPU copies this renderer holds now: what a view that stops showing a world should give back.
    struct Resident {
        int meshes = 0;
        int instance_buffers = 0;
        int textures = 0;
        int programs = 0;
        int viewport_targets = 0;  // offscreen viewports' framebuffers
        bool shadow_atlas = false;
    };
    Resident resident() const;

private:
    struct GpuSurface;
    struct GpuMesh;
    struct GpuInstances;
    struct GpuTexture;
    struct ProgramEntry;
    struct MaterialEntry;
    struct DrawItem;
    struct Scene;
    struct Frustum;

    bool _initialize();
    void _ensure_shadow_atlas();
    // Passes of a frame, in the order render() runs them.
    bool _begin_gpu_timer();
    void _gather(Node3D *node, const Transform3D &parent, Scene &scene, bool is_root);
    void _pack_view(Scene &scene, const Camera3D &camera, QSize size, FrameBlock &block) const;
    void _cull(Scene &scene, const Camera3D &camera);
    bool _cull_instances(DrawItem &item, const Frustum &frustum);
    void _shadow_pass(Scene &scene, FrameBlock &block, const Camera3D &camera, float aspect);
    static Aabb _shadow_sweep(const Aabb &caster, const QVector3D &direction, float floor_y, float margin);
    void _sort_passes(Scene &scene);
    void _clear(const RenderTarget &target, QSize scene_size, const RenderSettings &settings, const Scene &scene);
    void _opaque_pass(Scene &scene);
    void _transparent_pass(Scene &scene);
    void _resolve(const RenderTarget &target, int samples, QSize scene_size);
    void _present(const RenderTarget &target, GLuint destination, QSize size);
    void _end_frame(bool measuring, const QElapsedTimer &timer);

    GpuMesh *_mesh(const std::shared_ptr<Mesh> &mesh);
    GpuInstances *_instances(const std::shared_ptr<InstancedMesh> &instances, GpuMesh &mesh);
    GLuint _instance_vao(const GpuSurface &surface, GLuint instance_buffer);
    GLuint _texture(const Texture *texture, const std::shared_ptr<Texture> &owner);
    // The program of a shader in a slot (a pass, or a surface program with features: see renderer.cpp).
    GlProgram *_program(const QString &name, int slot);
    // The cached entry of a material (its kind and programs), made on first sight.
    MaterialEntry *_material_entry(const std::shared_ptr<Material> &material);
    GlProgram *_material_program(MaterialEntry &entry, int slot);
    // Deletes the GL objects of a mesh's surfaces or of an instance buffer and its vertex arrays.
    void _free(GpuMesh &mesh);
    void _free(GpuInstances &instances);
    void _upload_frame(const FrameBlock &block);
    void _draw(const DrawItem &item, GlProgram *program, bool depth_pass);
    void _apply_material(GlProgram &program, const DrawItem &item);
    void _apply_standard(GlProgram &program, const StandardMaterial &material);
    void _apply_shader(GlProgram &program, const ShaderMaterial &material);
    void _draw_sky(const Environment &environment);
    void _prune();

    QOpenGLExtraFunctions *gl = nullptr;
    bool gles = false;
    // The opaque pass hands its draws to the driver every SUBMIT_BATCH of them (software rasteriser only).
    static constexpr int SUBMIT_BATCH = 6;
    bool flush_in_batches = false;
    bool initialized = false;
    GLuint frame_buffer = 0;
    GLuint empty_vao = 0;
    GLuint shadow_fbo = 0;
    GLuint shadow_map = 0;
    int max_samples = 0;
    // Graphics-time measurement (desktop GL): one query in flight, read on a later frame.
    GLuint time_query = 0;
    bool time_query_pending = false;
    double last_gpu_ms = -1.0;
    std::unordered_map<uint64_t, std::unique_ptr<GpuMesh>> meshes;
    std::unordered_map<uint64_t, std::unique_ptr<GpuInstances>> instance_buffers;
    std::unordered_map<uint64_t, std::unique_ptr<GpuTexture>> textures;
    std::unordered_map<QString, std::unique_ptr<ProgramEntry>> programs;
    std::unordered_map<const Material *, std::unique_ptr<MaterialEntry>> material_entries;
    // The label programs (one per set of surface features) and the present program, resolved once (reset by
    // `release`).
    GlProgram *label_programs[ShaderSource::FEATURE_SETS] = {};
    GlProgram *present_program = nullptr;
    bool label_program_resolved[ShaderSource::FEATURE_SETS] = {};
    bool present_program_resolved = false;
    std::unordered_map<const Viewport3D *, std::unique_ptr<RenderTarget>> viewport_targets;
    std::shared_ptr<Mesh> label_quad;
    std::shared_ptr<StandardMaterial> default_material;
    // Per-draw state caches.
    GlProgram *current_program = nullptr;
    const void *current_material = nullptr;
    int frame_counter = 0;
    // The frame's gathered scene, kept between frames so that its lists keep their capacity: after the first
    // frames of a scene, drawing it allocates nothing. A render started from within a render uses its own.
    std::unique_ptr<Scene> frame;
    bool in_frame = false;
    std::vector<int> scratch_indices;
    FrameStats last_stats;
    FrameStats running;
};

}  // namespace kovrat
