/*
 * Watches the live match stadium frame by frame and logs a JSON sample every SAMPLE_MS, while the
 * text of the switch file decides which costly feature is off. attach hooks frame into the frame
 * loop; frame checks the end conditions, gathers motion rows and, on sampling frames, rereads the
 * file and passes a new phase to select_phase. _apply changes live scene objects and stores an
 * undo closure in originals for every change. Phase changes, the end of the audit and the
 * destructor all go through restore, which runs those closures backwards.
 */
#include "match/audit/match_render_audit.h"

#include "core/base/data_folder.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "engine/loop/frame_loop.h"
#include "engine/render/scene_view.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/light3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/world_environment.h"
#include "kit/stadium/stadium_decor.h"
#include "match/audit/motion_trace.h"
#include "match/stadium/stadium.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace kovrat {

namespace {

const QColor PLAIN_PITCH(0x28, 0x6d, 0x44);

// Depth first, each parent before its children; the starting node itself is not visited. The child
// count is reread on every pass, so a visitor must not add or remove nodes.
void each_node(Node3D *node, const std::function<void(Node3D *)> &visit) {
    for (int i = 0; i < node->child_count(); ++i) {
        Node3D *child = node->child(i);
        visit(child);
        each_node(child, visit);
    }
}

// Counts descendants only: a root with two children, one of which has a child, gives 3.
qint64 node_count(Node3D *root) {
    qint64 count = 0;
    each_node(root, [&count](Node3D *) { ++count; });
    return count;
}

// Resident memory of this process in bytes, -1 where the system does not say.
qint64 resident_bytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // The second field of statm is the resident page count. A missing field comes back as an empty
    // array, fails the conversion and ends as -1; 25000 pages give 102400000 bytes.
    const QList<QByteArray> parts = statm.readAll().split(' ');
    bool ok = false;
    const qint64 pages = parts.value(1).toLongLong(&ok);
    return ok ? pages * 4096 : -1;
}

// A JSON document has an object or an array at its top, so callers pass a map or a list. Compact
// keeps the result on one log line.
QString json_line(const QVariant &value) {
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

}  // namespace

// The phase names accepted from the switch file. baseline, motion and opponent have no branch in
// _apply and leave the scene as it is.
const QStringList MatchRenderAudit::PHASES{
    QStringLiteral("baseline"),  QStringLiteral("no_shadows"),     QStringLiteral("no_crowd"),
    QStringLiteral("simple_pitch"), QStringLiteral("no_sky"),      QStringLiteral("no_msaa"),
    QStringLiteral("freeze_stadium"), QStringLiteral("freeze_hud"), QStringLiteral("motion"),
    QStringLiteral("opponent"),  QStringLiteral("one_shadow"),     QStringLiteral("no_3d"),
};

// now_ms must come from the same clock as the time given to frame, which subtracts one from the
// other to find the audit's age.
MatchRenderAudit::MatchRenderAudit(Host value, qint64 now_ms, QObject *parent)
    : QObject(parent), started_ms(now_ms), host(std::move(value)) {}

// The frame callback captures this object, so it has to leave the loop before the object goes. The
// loop is held as a plain pointer and must still exist here.
MatchRenderAudit::~MatchRenderAudit() {
    restore();
    if (loop && frame_id > 0 && loop->contains(frame_id)) {
        loop->remove(frame_id);
    }
}

QString MatchRenderAudit::switch_path() { return DataFolder::file(QString::fromLatin1(FLAG)); }

// The switch file is looked for once per call, so creating it later starts nothing until attach is
// called again. Without a loop the audit is still created, but the caller has to drive frame.
MatchRenderAudit *MatchRenderAudit::attach(QObject *owner, Host host, FrameLoop *loop) {
#ifdef NDEBUG
    Q_UNUSED(owner);
    Q_UNUSED(host);
    Q_UNUSED(loop);
    return nullptr;
#else
    if (!owner || !QFile::exists(switch_path())) {
        return nullptr;
    }
    auto *audit = new MatchRenderAudit(std::move(host), MonotonicClock::msec(), owner);
    // The main view measures its render time (processor and, where the driver offers it, graphics) whenever it
    // draws, so nothing needs switching on here.
    if (loop) {
        audit->loop = loop;
        audit->frame_id = loop->add_frame_callback(audit, FRAME_PRIORITY, [audit](const FrameInfo &info) {
            // Deletion is deferred because this lambda is still running and the destructor removes
            // it from the loop. Any frame before the deletion meets the ended flag and returns
            // false again.
            if (!audit->frame(info.delta, info.now_ms)) {
                audit->deleteLater();
            }
        }, ProcessMode::Always);
    }
    return audit;
#endif
}

void MatchRenderAudit::restore() {
    Stadium *current = host.stadium ? host.stadium() : nullptr;
    // Newest first, so that the oldest recorded value wins if something was changed twice: a
    // visible node hidden twice records true, then false, and ends up true again.
    for (auto it = originals.rbegin(); it != originals.rend(); ++it) {
        // A change on a stadium that was freed in the meantime is not put back.
        if (!it->owner || it->owner == current) {
            it->put_back();
        }
    }
    // With the list emptied, a second restore does nothing, so callers may call it freely.
    originals.clear();
}

// An unknown name becomes baseline. Before a stadium is known only the name is stored; the restore
// comes first so that two phases never add up.
void MatchRenderAudit::select_phase(const QString &value) {
    restore();
    phase = PHASES.contains(value) ? value : QStringLiteral("baseline");
    if (!stage) {
        return;
    }
    _apply(phase);
    health.reset_timing();
    Log::event(QStringLiteral("audit_phase ") + phase);
}

void MatchRenderAudit::_apply(const QString &value) {
    Stadium *at = stage;
    // Each branch records before it changes: the old value is captured when the closure is built,
    // so recording after the assignment would save the new value.
    const auto record = [this](const Stadium *owner, std::function<void()> put_back) {
        originals.push_back(Original{owner, std::move(put_back)});
    };
    // one_shadow leaves shadows on and only changes the mode of directional lights, while
    // no_shadows clears the flag on every Light3D found below the stadium.
    if (value == QLatin1String("no_shadows") || value == QLatin1String("one_shadow")) {
        const bool single = value == QLatin1String("one_shadow");
        each_node(at, [&](Node3D *node) {
            if (single) {
                if (auto *light = dynamic_cast<DirectionalLight *>(node)) {
                    record(at, [light, mode = light->shadow_mode] { light->shadow_mode = mode; });
                    light->shadow_mode = DirectionalLight::ShadowMode::ORTHOGONAL;
                }
            } else if (auto *light = dynamic_cast<Light3D *>(node)) {
                record(at, [light, was = light->shadow_enabled] { light->shadow_enabled = was; });
                light->shadow_enabled = false;
            }
        });
    } else if (value == QLatin1String("no_crowd")) {
        std::vector<Node3D *> hidden;
        if (at->decor()) {
            hidden.insert(hidden.end(), at->decor()->crowd_layers.begin(), at->decor()->crowd_layers.end());
        }
        if (Node3D *upper = at->find(u"StadiumBowl/UpperSupporters")) {
            hidden.push_back(upper);
        }
        for (Node3D *node : hidden) {
            // The earlier visibility is kept rather than assumed, so a layer that was already
            // hidden stays hidden after the phase.
            record(at, [node, was = node->is_visible()] { node->set_visible(was); });
            node->hide();
        }
    } else if (value == QLatin1String("simple_pitch")) {
        // If the node is missing or is not a MeshNode the cast gives null, and the phase leaves
        // the pitch unchanged.
        if (auto *pitch = dynamic_cast<MeshNode *>(at->find_descendant(u"PitchSurface"))) {
            record(at, [pitch, was = pitch->material_override()] { pitch->set_material_override(was); });
            auto plain = StandardMaterial::create(PLAIN_PITCH);
            plain->roughness = 1.0f;
            pitch->set_material_override(plain);
        }
    } else if (value == QLatin1String("no_sky")) {
        auto *world = dynamic_cast<WorldEnvironment *>(at->find(u"ArenaLighting/Atmosphere"));
        if (world && world->environment()) {
            Environment *env = world->environment().get();
            record(at, [world, env, was = env->background] {
                // The environment may have been replaced since. Comparing pointers first means the
                // old one is neither read nor written in that case.
                if (world->environment().get() == env) env->background = was;
            });
            env->background = Environment::Background::COLOR;
        }
    } else if (value == QLatin1String("no_msaa") || value == QLatin1String("no_3d")) {
        SceneView *view = host.view ? host.view() : nullptr;
        if (view) {
            const bool msaa = value == QLatin1String("no_msaa");
            const bool was = msaa ? view->msaa() : view->is_3d_enabled();
            // The view does not belong to the stadium, so the owner is null and the undo runs even
            // after a stadium change. It asks the host for the view again instead of keeping the
            // pointer.
            record(nullptr, [this, msaa, was] {
                if (SceneView *live = host.view ? host.view() : nullptr) {
                    msaa ? live->set_msaa(was) : live->set_3d_enabled(was);
                }
            });
            msaa ? view->set_msaa(false) : view->set_3d_enabled(false);
        }
    } else if (value == QLatin1String("freeze_stadium")) {
        record(at, [at, was = at->is_processing()] { at->set_processing(was); });
        at->set_processing(false);
    } else if (value == QLatin1String("freeze_hud") && host.set_hud_processing) {
        // Without a getter the HUD is taken to have been processing, so the undo switches it back
        // on.
        const bool was = host.hud_processing ? host.hud_processing() : true;
        record(nullptr, [this, was] { host.set_hud_processing(was); });
        host.set_hud_processing(false);
    }
}

QVariantMap MatchRenderAudit::sample(qint64 now) {
    const QVariantMap source = host.health_source ? host.health_source() : QVariantMap();
    const HealthView view = health.describe(source.value(QStringLiteral("link")).toMap(),
                                            source.value(QStringLiteral("age"), -1).toInt(),
                                            source.value(QStringLiteral("connected"), false).toBool());
    SceneView *scene = host.view ? host.view() : nullptr;
    const FrameStats stats = scene ? scene->stats() : FrameStats();
    // Entries fixed at -1 are not measured here. Without a view the render counters are those of a
    // default FrameStats and the scale reads 1.0; the node count walks the whole stadium tree.
    return {
        {QStringLiteral("memory"), resident_bytes()},
        {QStringLiteral("objects"), -1},
        {QStringLiteral("resources"), -1},
        {QStringLiteral("nodes"), stage ? node_count(stage) : qint64(0)},
        {QStringLiteral("scale"), scene ? double(scene->render_scale()) : 1.0},
        {QStringLiteral("ms"), now},
        {QStringLiteral("phase"), phase},
        {QStringLiteral("field"), stage && stage->overview()},
        {QStringLiteral("rtt_ms"), view.rtt_ms},
        {QStringLiteral("age_ms"), view.snapshot_age_ms},
        {QStringLiteral("fps"), view.fps},
        {QStringLiteral("longest_ms"), view.longest_frame_ms},
        {QStringLiteral("process_ms"), -1},
        {QStringLiteral("physics_ms"), -1},
        {QStringLiteral("cpu_ms"), stats.cpu_ms},
        {QStringLiteral("gpu_ms"), stats.gpu_ms},
        {QStringLiteral("calls"), stats.draw_calls},
        {QStringLiteral("primitives"), stats.primitives},
    };
}

void MatchRenderAudit::_end() {
    restore();
    ended = true;
}

void MatchRenderAudit::_print_motion() {
    for (const QVariant &row : std::as_const(motion_frames)) {
        Log::event(QStringLiteral("motion_trace ") + json_line(QVariantList{row}));
    }
    // Clearing here makes MAX_MOTION_ROWS a limit per sampling interval: 600 rows in 5 s cover 120
    // frames a second, and further frames in that interval are not recorded.
    motion_frames.clear();
}

bool MatchRenderAudit::frame(double dt, qint64 now) {
    if (ended) {
        return false;
    }
    // The file's existence is checked every frame, so deleting it ends the audit on the next one.
    // Its text is read only when sampling, so a new phase can take up to 5 s to apply.
    if (now - started_ms >= LIMIT_MS || !QFile::exists(switch_path())) {
        _end();
        return false;
    }
    health.frame(dt, now);
    Stadium *current = host.stadium ? host.stadium() : nullptr;
    // No rows are taken from a new stadium until a sampling frame has adopted it as stage and
    // applied the phase to it.
    if (current && stage == current && motion_frames.size() < MAX_MOTION_ROWS) {
        MotionTrace::Source source;
        source.last_snapshot_ms = host.last_snapshot_ms ? host.last_snapshot_ms() : -1;
        if (phase == QLatin1String("motion")) {
            motion_frames.append(MotionTrace::frame(*current, source, dt, now));
        } else if (phase == QLatin1String("opponent")) {
            const QVariantMap row = MotionTrace::opponent_frame(*current, source, dt, now);
            if (!row.isEmpty()) motion_frames.append(row);
        }
    }
    if (now - sampled_ms < SAMPLE_MS) {
        return true;
    }
    // Set before the stadium check, so a frame without a stadium also waits a full interval before
    // the next try.
    sampled_ms = now;
    if (!current) {
        return true;
    }
    QFile file(switch_path());
    // Trimming lets the phase name end in a newline.
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    if (stage != current || text != phase) {
        restore();
        // stage has to be set before select_phase, which applies the phase to it.
        stage = current;
        select_phase(text);
    }
    _print_motion();
    Log::event(QStringLiteral("audit_sample ") + json_line(sample(now)));
    return true;
}

}  // namespace kovrat
