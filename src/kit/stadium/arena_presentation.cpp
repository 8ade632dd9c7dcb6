/*
 * Turns an arena theme into the look of the pitch and its long sides. The theme is first resolved
 * to its template, which selects a finish index and an accent colour; floor_node feeds the finish
 * to the pitch shader, while surround spreads the accent over wall padding, rails, caps and LED
 * ribbons. The surround handles the two long sides in turn, with side = -1 or 1 mirroring each z
 * offset. Panels that must face the pitch get a half turn on the positive side.
 */
#include "kit/stadium/arena_presentation.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/game_config.h"
#include "core/catalog/remote_market.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/texture.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/stadium_color.h"
#include "kit/stadium/stadium_decor.h"

#include <cmath>
#include <numbers>

namespace kovrat {
namespace {

QString arena_template(const RemoteMarket &market, const QString &theme) {
    return market.template_of(QStringLiteral("arena"), theme);
}

// The texture is loaded on the first call and shared from then on. A failed load is kept as well:
// later calls return the same null without trying again.
std::shared_ptr<Texture> turf_normal() {
    static const std::shared_ptr<Texture> texture = [] {
        auto t = Texture::load(QString::fromLatin1(ArenaPresentation::TURF_NORMAL));
        if (t) t->set_srgb(false);  // a normal map holds directions, not colours
        return t;
    }();
    return texture;
}

std::shared_ptr<ShaderMaterial> panel_material(const RemoteMarket &market, QVector2D field, const QString &theme,
                                               const QColor &trim) {
    const QList<QColor> palette = CosmeticCatalog(market).arena_palette(theme, true);
    // Palettes with fewer than three colours fall back to a fixed blue, so the index is never out
    // of range.
    const QColor third = palette.size() > 2 ? palette[2] : StadiumColor::hex(u"23465b");
    auto m = ShaderMaterial::create(QString::fromLatin1(ArenaPresentation::PANEL_SHADER));
    m->set_parameter(QStringLiteral("base_color"), StadiumColor::blended(third, StadiumColor::hex(u"20323c"), 0.38));
    m->set_parameter(QStringLiteral("accent"), trim);
    m->set_parameter(QStringLiteral("grain"), ArenaGeometry::grain());
    m->set_parameter(QStringLiteral("panel_count"), float(ArenaPresentation::panel_count(field)));
    return m;
}

// The wall cap, the lower rail and the eight uprights of one long wall.
void add_wall_trims(StadiumDecor *decor, Node3D *group, QVector2D field, float side, float length, const QColor &trim) {
    // The offsets below are multiplied by side, so a positive one moves a box away from the pitch
    // on both walls.
    const float z = side * (field.y() / 2 + 0.25f);
    decor->add_box(group, {0, 1.19f, z}, {length, 0.055f, 0.35f}, trim);
    // The rail is 0.05 deeper than the cap but sits 0.025 further out, which leaves their
    // pitch-side faces flush.
    decor->add_box(group, {0, 0.5f, z + side * 0.025f}, {length, 0.065f, 0.4f}, StadiumColor::darkened(trim, 0.32));
    for (int slot = 0; slot < 8; ++slot) {
        // The 3.5 is the mean of slots 0 to 7 and centres the row. With a field length of 40 the
        // spacing is 4.5, and the uprights run from x = -15.75 to 15.75.
        const float x = (float(slot) - 3.5f) * (field.x() - 4.0f) / 8.0f;
        decor->add_box(group, {x, 0.25f, z + side * 0.02f}, {0.08f, 0.36f, 0.42f}, StadiumColor::hex(u"102332"));
    }
}

// The long stand's upper fascia with its LED ribbon, and the two corner posts with their caps.
void add_stand_front(StadiumDecor *decor, Node3D *group, QVector2D field, float side, const QColor &trim) {
    const float fascia_z = side * (field.y() / 2 + 5.8f);
    decor->add_box(group, {0, 3.05f, fascia_z}, {field.x() + 6, 0.12f, 0.3f}, StadiumColor::darkened(trim, 0.25));
    decor->add_box(group, {0, 2.78f, fascia_z}, {field.x() + 6, 0.08f, 0.3f}, StadiumColor::hex(u"0d1b29"));
    auto *ribbon = group->add_child(StadiumDecor::led_panel(QVector2D(field.x() + 5.6f, 0.19f), trim, true));
    ribbon->set_name(QStringLiteral("StandLedRibbon"));
    // The ribbon fills the gap between the two fascia strips: they leave 2.82 to 2.99 free and it
    // covers 2.815 to 3.005. At 5.63 it lies 0.02 in front of their pitch-side face at 5.65, so
    // the strips don't hide its edges.
    ribbon->set_position(QVector3D(0, 2.91f, side * (field.y() / 2 + 5.63f)));
    if (side > 0) ribbon->rotate_y(float(std::numbers::pi));
    for (float xside : {-1.0f, 1.0f}) {
        const float x = xside * (field.x() / 2 + 5.5f);
        const float z = side * (field.y() / 2 + 5.5f);
        // The post is centred at half its height and so reaches from the ground to 6.4, a little
        // above its cap.
        decor->add_box(group, {x, 3.2f, z}, {0.28f, 6.4f, 0.28f}, StadiumColor::hex(u"1b303f"));
        decor->add_box(group, {x, 6.2f, z}, {1.6f, 0.12f, 0.65f}, trim);
    }
}

}  // namespace

// The gameplay mode wins over the theme: futsal on a volcano arena gives 1, not 5. Ice play and
// the frost template share index 2, and a template not in the table gives 0. The number goes
// straight to the pitch shader, so new values need a matching case there.
int ArenaPresentation::finish(const RemoteMarket &market, const QString &theme, const QString &gameplay) {
    if (gameplay == u"futsal") return 1;
    if (gameplay == u"ice") return 2;
    static const QHash<QString, int> by_template{{QStringLiteral("frost"), 2},
                                                 {QStringLiteral("desert"), 3},
                                                 {QStringLiteral("jade"), 4},
                                                 {QStringLiteral("volcano"), 5},
                                                 {QStringLiteral("royalnight"), 6}};
    return by_template.value(arena_template(market, theme), 0);
}

// The lookup uses the template, so themes sharing one also share its accent; a template not in the
// table gets the pale blue default.
QColor ArenaPresentation::accent(const RemoteMarket &market, const QString &theme) {
    static const QHash<QString, QString> by_template{
        {QStringLiteral("classic"), QStringLiteral("d4bd88")},   {QStringLiteral("midnight"), QStringLiteral("7ecddd")},
        {QStringLiteral("desert"), QStringLiteral("e0b978")},    {QStringLiteral("frost"), QStringLiteral("9cdeea")},
        {QStringLiteral("jade"), QStringLiteral("8fc5a5")},      {QStringLiteral("volcano"), QStringLiteral("e19b72")},
        {QStringLiteral("royalnight"), QStringLiteral("cbb27d")}};
    return StadiumColor::hex(by_template.value(arena_template(market, theme), QStringLiteral("adcddd")));
}

// Aims at panels about 2.8 long, measured on the full field length: 40 / 2.8 = 14.3 gives 14.
// Fields shorter than 12.6 get the minimum of 4.
int ArenaPresentation::panel_count(QVector2D field) { return std::max(4, int(std::lround(double(field.x()) / 2.8))); }

std::unique_ptr<MeshNode> ArenaPresentation::floor_node(const RemoteMarket &market, QVector2D field,
                                                        const QList<QColor> &colors, const QString &theme,
                                                        const QString &gameplay) {
    auto m = ShaderMaterial::create(QString::fromLatin1(SHADER));
    // A list with fewer than two colours is accepted: each missing stripe takes its default green.
    m->set_parameter(QStringLiteral("color_a"), colors.value(0, StadiumColor::hex(u"216c58")));
    m->set_parameter(QStringLiteral("color_b"), colors.value(1, StadiumColor::hex(u"277b62")));
    m->set_parameter(QStringLiteral("field_size"), field);
    m->set_parameter(QStringLiteral("finish"), finish(market, theme, gameplay));
    m->set_parameter(QStringLiteral("turf"), Texture::load(QString::fromLatin1(TURF)));
    m->set_parameter(QStringLiteral("fiber_normal"), turf_normal());
    auto node = std::make_unique<MeshNode>(QStringLiteral("PitchSurface"), PrimitiveMeshes::plane(field), m);
    // Raised just clear of the ground plane, yet below ArenaGeometry's LINE_HEIGHT of 0.009, so
    // markings at that height stay on top.
    node->set_position(QVector3D(0, 0.003f, 0));
    node->set_casts_shadow(false);
    return node;
}

void ArenaPresentation::surround(const RemoteMarket &market, Node3D *stadium, QVector2D field, const QString &theme,
                                 StadiumDecor *decor) {
    // Only the straight part of the wall between the two corner arcs; the padding, cap and rail
    // use this length, while the stand front uses the full field size.
    const float length = field.x() - 2.0f * float(GameConfig::CORNER_RADIUS);
    const QColor trim = accent(market, theme);
    auto *group = stadium->add_new<Node3D>(QStringLiteral("ArenaFinish"));
    // Both walls share this one material and one quad, so a parameter changed later affects both
    // sides.
    const auto panels = panel_material(market, field, theme, trim);
    const auto panel_quad = PrimitiveMeshes::quad(QVector2D(length, 1.17f));
    for (float side : {-1.0f, 1.0f}) {
        auto *padding = group->add_new<MeshNode>(QStringLiteral("PitchsidePadding"), panel_quad, panels);
        // The padding stands 0.008 inside the pitch edge. Its height of 1.17 around 0.59 starts at
        // 0.005, just above the pitch surface, and ends at 1.175, overlapping the lower edge of
        // the cap.
        padding->set_position(QVector3D(0, 0.59f, side * (field.y() * 0.5f - 0.008f)));
        if (side > 0) padding->rotate_y(float(std::numbers::pi));
        padding->set_casts_shadow(false);
        add_wall_trims(decor, group, field, side, length, trim);
        add_stand_front(decor, group, field, side, trim);
    }
}

}  // namespace kovrat
