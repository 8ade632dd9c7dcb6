/*
 * Drives the opening banners from the match clock. Each update_match call turns the tick into
 * seconds, hides the node outside the opening window and otherwise has _select_players compare who
 * wears what with the stored assignment, so that _build_banners runs only when that changes. Apart
 * from such rebuilds, a frame only writes shader parameters through panels and flags, which belong
 * to the current set of banners. build must set field_size first, because widths and positions
 * come from it and a later call does not remake existing banners.
 */
#include "kit/stadium/crowd_tifo.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/catalog/remote_market.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_builder.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/stadium_color.h"
#include "kit/stadium/stadium_decor.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kovrat {
namespace {

const QString TIFO = QStringLiteral("tifo");

// The clamp lets callers pass times outside the ramp: before e0 the result stays 0, after e1 it
// stays 1. e0 and e1 must differ, since their difference is the divisor.
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return 3 * t * t - 2 * t * t * t;
}

// One banner sheet leaning back over the stand, its face toward the pitch.
std::shared_ptr<Mesh> banner_mesh(float width, float side) {
    // Reaching 0.47 of the width to each side leaves 6 percent of a banner's slot as the gap to
    // its neighbour. The origin is the middle of the lower edge.
    const QVector3D corners[4] = {{0, 0, -0.47f * width},
                                  {0, 0, 0.47f * width},
                                  {side * 3.6f, 1.65f, 0.47f * width},
                                  {side * 3.6f, 1.65f, -0.47f * width}};
    const QVector2D uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    MeshBuilder st;
    st.set_normal(QVector3D(-side, 0.6f, 0).normalized());
    for (int i = 0; i < 4; ++i) {
        st.set_uv(uvs[i]);
        st.add_vertex(corners[i]);
    }
    // The corners mirror in x with the side, so the winding that faces the pitch mirrors too.
    if (side < 0) {
        st.add_triangle(0, 1, 2);
        st.add_triangle(0, 2, 3);
    } else {
        st.add_triangle(0, 2, 1);
        st.add_triangle(0, 3, 2);
    }
    return st.commit();
}

struct FlagPose {
    Transform3D pose;
    QColor color;
};

}  // namespace

const QStringList CrowdTifo::PATTERNS = {QStringLiteral("crest"), QStringLiteral("stripes"), QStringLiteral("thunder"),
                                         QStringLiteral("galaxy"), QStringLiteral("phoenix")};

CrowdTifo::CrowdTifo(const RemoteMarket &market, QString name) : Node3D(std::move(name)), _market(market) {}

int CrowdTifo::pattern(const RemoteMarket &market, const QString &id) {
    // indexOf gives -1 for a template missing from PATTERNS, and the max turns that into 0, so an
    // unknown tifo gets the first pattern. Reordering PATTERNS changes the number the shader
    // receives.
    return std::max<int>(0, int(PATTERNS.indexOf(market.template_of(TIFO, id))));
}

QColor CrowdTifo::tint(const RemoteMarket &market, const QString &id, int team) {
    const QList<QColor> colors = market.colors(TIFO, id);
    if (!colors.isEmpty()) return colors.first();
    return StadiumColor::hex(team == 0 ? u"d83b53" : u"297dc9");
}

QColor CrowdTifo::flag_color(const RemoteMarket &market, const QString &style, int team, int index) {
    QColor color = tint(market, style, team);
    // Alpha carries a number that varies from flag to flag and becomes the fourth custom component
    // in _build_banners. Pattern 2 with index 3 gives (18 + 21) % 64 = 39, so about 0.61. The
    // modulo keeps it below 1, and steps of 7 stay distinct over the at most eight flags of one
    // banner.
    color.setAlphaF(float((9 * pattern(market, style) + 7 * index) % 64) / 64.0f);
    return color;
}

std::shared_ptr<ShaderMaterial> CrowdTifo::paint(const RemoteMarket &market, const QString &id, int team) {
    const MarketProduct *recipe = market.recipe(TIFO, id);
    auto m = ShaderMaterial::create(QString::fromLatin1(SHADER));
    m->set_parameter(QStringLiteral("pattern"), pattern(market, id));
    m->set_parameter(QStringLiteral("style_scale"), recipe ? recipe->scale : 1.0);
    m->set_parameter(QStringLiteral("speed"), recipe ? recipe->speed : 1.0);
    m->set_parameter(QStringLiteral("textile"), ArenaGeometry::grain());
    m->set_parameter(QStringLiteral("team_color"), tint(market, id, team));
    m->set_parameter(QStringLiteral("unfold"), 0.0f);
    m->set_parameter(QStringLiteral("match_time"), 0.0f);
    return m;
}

double CrowdTifo::spread(double seconds) {
    const double limit = GameConfig::STADIUM_TIFO_SECONDS;
    // The opening and closing ramps last 0.65 seconds each, and the smaller value wins. At 0.325
    // seconds t is 0.5, so the opening ramp gives 3 * 0.25 - 2 * 0.125 = 0.5 while the closing
    // term is still 1.
    return std::min(smoothstep(0.0, 0.65, seconds), 1.0 - smoothstep(limit - 0.65, limit, seconds));
}

void CrowdTifo::build(QVector2D field) {
    set_name(QStringLiteral("OpeningChoreography"));
    field_size = field;
}

void CrowdTifo::update_match(const MatchSimulation &sim, const QVariantMap &styles) {
    const double seconds = double(sim.tick) * GameConfig::DT;
    // Hiding keeps the children and the assignment, so a later match with the same line-up shows
    // the same banners without a rebuild.
    if (sim.practice || sim.finished || seconds >= GameConfig::STADIUM_TIFO_SECONDS) {
        hide();
        return;
    }
    _select_players(sim, styles);
    set_visible(!panels.empty());
    if (panels.empty()) return;
    const float open = float(spread(seconds));
    for (const auto &panel : panels) {
        panel->set_parameter(QStringLiteral("unfold"), open);
        panel->set_parameter(QStringLiteral("match_time"), float(seconds));
    }
    if (flags) {
        std::static_pointer_cast<ShaderMaterial>(flags->material_override())
            ->set_parameter(QStringLiteral("unfurl"), open);
    }
}

void CrowdTifo::_select_players(const MatchSimulation &sim, const QVariantMap &styles) {
    std::vector<Row> rows;
    QJsonArray key;
    // Sorted ids make the same line-up give the same key text on every call; a varying order would
    // force rebuilds. The order also decides which player's banner stands where.
    for (const QString &id : sim.players.sorted_ids()) {
        const QVariant chosen = styles.value(id).toMap().value(TIFO, QStringLiteral("none"));
        const QString tifo = CosmeticCatalog(_market).style(TIFO, chosen);
        if (tifo == u"none") continue;
        const qint64 team = sim.players.find(id)->team;
        rows.push_back({id, team, tifo});
        key.append(QJsonArray{id, team, tifo});
    }
    const QString text = QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
    if (text == assignment) return;
    assignment = text;
    panels.clear();
    // Cleared here because _build_banners returns early when there are no poses and would leave
    // flags pointing at a node that went with free_children.
    flags = nullptr;
    free_children();
    _build_banners(rows);
}

void CrowdTifo::_build_banners(const std::vector<Row> &rows) {
    std::vector<FlagPose> poses;
    for (int team : {0, 1}) {
        const float side = team == 0 ? -1.0f : 1.0f;
        std::vector<const Row *> mine;
        for (const Row &row : rows) {
            if (row.team == team) mine.push_back(&row);
        }
        const int n = int(mine.size());
        for (int k = 0; k < n; ++k) {
            const Row &row = *mine[size_t(k)];
            // The n banners of a side split 86 percent of field_size.y() evenly around the centre.
            // For a size of 20 and two players, w is 8.6 and the centres lie at z = -4.3 and 4.3.
            const float w = field_size.y() * 0.86f / float(n);
            const float z = -field_size.y() * 0.43f + w * (float(k) + 0.5f);
            auto material = paint(_market, row.tifo, team);
            auto *banner =
                add_new<MeshNode>(QStringLiteral("Tifo_%1_%2").arg(k).arg(team), banner_mesh(w, side), material);
            banner->set_position(QVector3D(side * (field_size.x() / 2 + 3.1f), 3.25f, z));
            banner->set_casts_shadow(false);
            banner->set_meta(QStringLiteral("actor"), row.id);
            banner->set_meta(QStringLiteral("style"), row.tifo);
            banner->set_meta(QStringLiteral("team"), team);
            // The banner node and panels share this one material, which is how update_match
            // unrolls the banner without touching its mesh.
            panels.push_back(material);
            // Roughly one flag per 1.55 units of width: 8.6 gives 5, while 17.2 would give 11 and
            // is capped at 8.
            const int count = std::clamp(int(std::floor(w / 1.55f)), 2, 8);
            const Basis facing = Basis::looking_at(QVector3D(-side, 0, 0), QVector3D(0, 1, 0), true);
            for (int i = 0; i < count; ++i) {
                // Each flag stands in the middle of its equal share, so five flags sit at -0.4,
                // -0.2, 0, 0.2 and 0.4 of the width.
                const float along = (float(i) + 0.5f) / float(count) - 0.5f;
                const QVector3D at(side * (field_size.x() * 0.5f + 3.65f), 1.65f + 0.12f * float(i % 2), z + along * w);
                poses.push_back({Transform3D(facing, at), flag_color(_market, row.tifo, team, i)});
            }
        }
    }
    if (poses.empty()) return;
    auto poles =
        InstancedMesh::create(PrimitiveMeshes::box(QVector3D(0.026f, 1.23f, 0.026f)), int(poses.size()), false, true);
    auto cloths = InstancedMesh::create(StadiumDecor::flag_cloth(), int(poses.size()), false, true);
    for (size_t i = 0; i < poses.size(); ++i) {
        Transform3D pole = poses[i].pose;
        pole.origin += QVector3D(0, 0.58f, 0);
        poles->set_instance_transform(int(i), pole);
        Transform3D cloth = poses[i].pose;
        cloth.origin += QVector3D(0, 0.36f, 0);
        cloths->set_instance_transform(int(i), cloth);
        const QColor &c = poses[i].color;
        const QVector4D custom(float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF()));
        poles->set_instance_custom(int(i), custom);
        cloths->set_instance_custom(int(i), custom);
    }
    auto *pole_node = add_new<InstancedMeshNode>(QStringLiteral("ChoreographyFlagPoles"), poles,
                                                 ArenaGeometry::trim_material(StadiumColor::hex(u"e4ceb0")));
    flags = add_new<InstancedMeshNode>(QStringLiteral("ChoreographyFlags"), cloths, StadiumDecor::flag_paint());
    for (InstancedMeshNode *node : {pole_node, flags}) {
        node->set_casts_shadow(false);
        node->set_extra_cull_margin(0.3f);
    }
}

}  // namespace kovrat
