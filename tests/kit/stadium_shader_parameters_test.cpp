#include "gl/default_stadium.h"

#include "core/sim/match_simulation.h"
#include "engine/render/shader_source.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/world_environment.h"
#include "kit/stadium/crowd_tifo.h"
#include "kit/stadium/disc_cosmetics.h"
#include "kit/stadium/football_geometry.h"
#include "stadium_test_support.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

namespace kovrat {
namespace {

void collect(const std::shared_ptr<Material> &material, std::set<std::shared_ptr<ShaderMaterial>> &out) {
    if (auto shader = std::dynamic_pointer_cast<ShaderMaterial>(material)) out.insert(shader);
}

// Every named-shader material in a subtree: node overrides, mesh surfaces and the sky.
void collect(const Node3D *node, std::set<std::shared_ptr<ShaderMaterial>> &out) {
    std::shared_ptr<Mesh> mesh;
    if (auto *m = dynamic_cast<const MeshNode *>(node)) {
        collect(m->material_override(), out);
        mesh = m->mesh();
    } else if (auto *i = dynamic_cast<const InstancedMeshNode *>(node)) {
        collect(i->material_override(), out);
        if (i->instances()) mesh = i->instances()->mesh();
    } else if (auto *e = dynamic_cast<const WorldEnvironment *>(node)) {
        collect(e->environment()->sky, out);
    }
    if (mesh) {
        for (const MeshSurface &surface : mesh->surfaces()) collect(surface.material, out);
    }
    for (int c = 0; c < node->child_count(); ++c) collect(node->child(c), out);
}

// A parameter that its shader does not declare is silently dropped by the renderer: a misspelt name draws
// nothing wrong enough to notice. Every parameter the builders pass must be a uniform of its shader.
TEST(StadiumShaderParametersTest, EveryPassedParameterIsDeclaredByItsShader) {
    RemoteMarket market;
    Node3D world;
    for (const char *theme : {"classic", "volcano"}) {
        testing::DefaultStadium stadium;
        stadium.build(world.add_new<Node3D>(), QVector2D(32, 20), QString::fromLatin1(theme));
        MatchSimulation sim;
        testing::add_player(sim, QStringLiteral("a"), 0);
        sim.tick = 60;
        const QString tifo = CosmeticCatalog::builtin_ids(QStringLiteral("tifo")).value(1);
        stadium.decor->update_match(sim, 0.1, {}, {{QStringLiteral("a"), QVariantMap{{QStringLiteral("tifo"), tifo}}}});
    }
    world.add_child(DiscCosmetics::build(market, QStringLiteral("nova")));
    world.add_new<MeshNode>(QString(), DiscCosmetics::body_mesh(), DiscCosmetics::body_material(Qt::red));
    world.add_new<MeshNode>(QString(), FootballGeometry::build(market, 1.0f));
    std::set<std::shared_ptr<ShaderMaterial>> materials;
    collect(&world, materials);
    std::set<QString> shaders;
    for (const auto &material : materials) {
        shaders.insert(material->shader());
        const auto source = ShaderSource::load(material->shader());
        ASSERT_TRUE(source) << material->shader().toStdString() << " is packaged and well formed";
        for (auto it = material->all_parameters().constBegin(); it != material->all_parameters().constEnd(); ++it) {
            const QRegularExpression declared(QStringLiteral("uniform\\s+\\w+\\s+%1\\s*;").arg(it.key()));
            EXPECT_TRUE(declared.match(source->common).hasMatch())
                << material->shader().toStdString() << " lacks the parameter " << it.key().toStdString();
        }
    }
    // The night stadium, a tifo, a disc and a ball show every stadium shader.
    EXPECT_EQ(shaders.size(), 17u);
}

}  // namespace
}  // namespace kovrat
