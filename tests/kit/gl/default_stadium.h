/*
 * build() fills a caller's world node with a complete arena and keeps in the struct what callers
 * read afterwards: the decor node, the goal nets and the statistics of both batching passes. The
 * decor is built before the surround, which is handed it, and batching runs last because both
 * passes work on the box list held by the decor. add_lines() needs only a world and a field size,
 * so it can also be called alone.
 */
#pragma once

// A default stadium made of the stadium builders alone, put together as the match stadium does: lighting,
// pitch, lines, corner walls, goals, decor, surround and bowl, then the two batching passes. Shared by the GL
// tests and the stadium benchmark.

#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/game_config.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/mesh_builder.h"
#include "engine/scene/mesh_node.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/arena_lighting.h"
#include "kit/stadium/arena_presentation.h"
#include "kit/stadium/stadium_bowl.h"
#include "kit/stadium/stadium_color.h"
#include "kit/stadium/stadium_decor.h"
#include "kit/stadium/static_box_batch.h"

namespace kovrat::testing {

struct DefaultStadium {
    RemoteMarket market;
    StadiumDecor *decor = nullptr;
    // Filled by build() in the order side -1, then side +1. build() appends without clearing, so a
    // second call on the same object would leave four entries.
    std::vector<MeshNode *> nets;
    StaticBatchStats trim_stats;
    StaticBatchStats box_stats;

    static void add_lines(Node3D *world, QVector2D field) {
        const float w = ArenaGeometry::LINE_WIDTH;
        const float r = float(GameConfig::CORNER_RADIUS);
        // hx and hz run from the middle of the pitch to the middle of a painted line, so each quad
        // reaches w / 2 to either side. The y of the field size lies along world z.
        const float hx = field.x() / 2 - ArenaGeometry::LINE_INSET;
        const float hz = field.y() / 2 - ArenaGeometry::LINE_INSET;
        MeshBuilder st;
        for (float s : {-1.0f, 1.0f}) {
            // The straight lines stop one corner radius short of each end, where corner_marking()
            // takes over. With a radius of 3, a field 32 wide would get a line from x = -13 to x =
            // 13.
            const float x0 = -field.x() / 2 + r, x1 = field.x() / 2 - r;
            // Multiplying by s mirrors the quad, so its corners are passed in opposite turning
            // orders for the two sides.
            ArenaGeometry::marking_quad(st, {x0, s * (hz + w / 2)}, {x1, s * (hz + w / 2)}, {x1, s * (hz - w / 2)},
                                        {x0, s * (hz - w / 2)});
            const float z0 = -field.y() / 2 + r, z1 = field.y() / 2 - r;
            ArenaGeometry::marking_quad(st, {s * (hx + w / 2), z0}, {s * (hx + w / 2), z1}, {s * (hx - w / 2), z1},
                                        {s * (hx - w / 2), z0});
        }
        ArenaGeometry::marking_quad(st, {-w / 2, -hz}, {-w / 2, hz}, {w / 2, hz}, {w / 2, -hz});
        const QColor paint = StadiumColor::hex(QString::fromLatin1(ArenaGeometry::LINE_COLOR));
        auto *lines =
            world->add_new<MeshNode>(QStringLiteral("PitchLines"), st.commit(), ArenaGeometry::marking_material(paint));
        lines->set_casts_shadow(false);
        world
            ->add_new<MeshNode>(
                QStringLiteral("CentreCircle"),
                ArenaGeometry::circle_marking(float(GameConfig::CENTER_RADIUS), ArenaGeometry::LINE_WIDTH),
                ArenaGeometry::marking_material(paint))
            ->set_casts_shadow(false);
        const auto wall = ArenaGeometry::material(StadiumColor::hex(u"2b4656"));
        for (int sx : {-1, 1}) {
            for (int sz : {-1, 1}) {
                world
                    ->add_new<MeshNode>(QString(), ArenaGeometry::corner_marking(sx, sz, field),
                                        ArenaGeometry::marking_material(paint))
                    ->set_casts_shadow(false);
                world->add_new<MeshNode>(QString(), ArenaGeometry::rounded_corner(sx, sz, field), wall);
            }
        }
    }

    void build(Node3D *world, QVector2D field, const QString &theme,
               const QString &gameplay = QStringLiteral("classic"), bool batch = true) {
        ArenaLighting::build(market, world, field, theme, ArenaPresentation::finish(market, theme, gameplay) == 2);
        world->add_child(ArenaPresentation::floor_node(market, field, CosmeticCatalog(market).arena_palette(theme),
                                                       theme, gameplay));
        add_lines(world, field);
        for (int side : {-1, 1}) nets.push_back(ArenaGeometry::goal(world, field, float(GameConfig::GOAL_WIDTH), side));
        decor = world->add_new<StadiumDecor>(market);
        decor->build(field);
        ArenaPresentation::surround(market, world, field, theme, decor);
        StadiumBowl::build(market, world, field, theme);
        // Without batching the boxes stay separate nodes, and both statistics keep their initial
        // state.
        if (!batch) return;
        trim_stats = StaticBoxBatch::build_colored_trim(decor->static_boxes);
        box_stats = StaticBoxBatch::build(decor->static_boxes);
    }
};

}  // namespace kovrat::testing
