/*
 * Builds badges with ShowroomBadge::configure and reads the finished node tree back by child
 * index. The order of the children is therefore part of what is checked: four flat layers at 0 to
 * 3, with the star emblem last of them, then the pins from 4 on. Two further tests call layer()
 * and material() directly, to look at the triangles of one outline and at the surface settings.
 */
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "kit/ui/color_shade.h"
#include "kit/ui/showroom_badge.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

TEST(ShowroomBadgeTest, StarAndPinsGrowWithRank) {
    struct Case {
        const char *id;
        int corners;
        int pins;
    };
    // An unknown id expects the same eight corners and single pin as "starter", so a bad id still
    // gives a complete badge.
    for (const Case &c : {Case{"starter", 8, 1}, Case{"no-such-badge", 8, 1}, Case{"regular", 14, 4},
                          Case{"champion", 16, 5}}) {
        SCOPED_TRACE(c.id);
        ShowroomBadge badge;
        badge.configure(QString::fromLatin1(c.id), QColor(0xd7, 0xbc, 0x83));
        // Stops the test on a wrong count, because child(3) is cast below without a check.
        ASSERT_EQ(badge.child_count(), 4 + c.pins);
        const auto *emblem = static_cast<const MeshNode *>(badge.child(3));
        EXPECT_EQ(emblem->mesh()->surface(0).vertices.size(), size_t(c.corners));
        // The first star point straight up at 0.51.
        EXPECT_NEAR(emblem->mesh()->surface(0).vertices[0].position.y(), 0.51f, 1e-6f);
        EXPECT_NEAR(emblem->mesh()->surface(0).vertices[0].position.x(), 0.0f, 1e-6f);
    }
    ShowroomBadge champion;
    champion.configure(QStringLiteral("champion"), Qt::red);
    // Champion's five pins are children 4 to 8, spread evenly about the middle from -0.3 to 0.3.
    EXPECT_NEAR(champion.child(4)->position().x(), -0.3f, 1e-6f);
    EXPECT_NEAR(champion.child(8)->position().x(), 0.3f, 1e-6f);
    EXPECT_NEAR(champion.child(8)->position().y(), -0.58f, 1e-6f);
}

TEST(ShowroomBadgeTest, ConfigureTwiceLeavesOneBadgeStackedTowardTheViewer) {
    ShowroomBadge badge;
    badge.configure(QStringLiteral("champion"), Qt::red);
    badge.configure(QStringLiteral("victor"), QColor(0x87, 0xd5, 0xdf));
    // Four layers and three pins for "victor". Had the nine champion children stayed, the count
    // would be 16.
    ASSERT_EQ(badge.child_count(), 5 + 2);
    const float depths[] = {0.02f, 0.12f, 0.17f, 0.23f};
    for (int i = 0; i < 4; ++i) {
        const auto *layer = static_cast<const MeshNode *>(badge.child(i));
        for (const Vertex &vertex : layer->mesh()->surface(0).vertices) {
            EXPECT_FLOAT_EQ(vertex.position.z(), depths[i]);
            EXPECT_EQ(vertex.normal, QVector3D(0, 0, 1));
        }
    }
    EXPECT_FLOAT_EQ(badge.child(4)->position().z(), 0.23f);
}

TEST(ShowroomBadgeTest, ConcaveShieldIsFilledFacingTheViewer) {
    ShowroomBadge badge;
    const auto layer = badge.layer(ShowroomBadge::SHIELD, 1.0f, 0.02f, Qt::white, 0.5f);
    const MeshSurface &surface = layer->mesh()->surface(0);
    ASSERT_EQ(surface.indices.size(), size_t(3 * 8));  // ten corners, eight triangles
    double area = 0.0;
    for (size_t i = 0; i < surface.indices.size(); i += 3) {
        const QVector3D a = surface.vertices[surface.indices[i]].position;
        const QVector3D b = surface.vertices[surface.indices[i + 1]].position;
        const QVector3D c = surface.vertices[surface.indices[i + 2]].position;
        // Twice the signed area of the triangle. For a (0, 0), b (0, 1), c (1, 0) it is 0 * 0 - 1
        // * 1 = -1: clockwise, area 0.5.
        const double cross = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
        EXPECT_LT(cross, 0.0);  // clockwise with y up: a front face seen from +z
        area += -cross / 2.0;
    }
    double outline = 0.0;
    for (size_t i = 0; i < ShowroomBadge::SHIELD.size(); ++i) {
        const QVector2D p = ShowroomBadge::SHIELD[i];
        const QVector2D q = ShowroomBadge::SHIELD[(i + 1) % ShowroomBadge::SHIELD.size()];
        // The shoelace sum over the outline; the modulo joins the last corner to the first. Its
        // sign depends on the direction of the corners, hence the abs() below.
        outline += (p.x() * q.y() - q.x() * p.y()) / 2.0;
    }
    EXPECT_NEAR(area, std::abs(outline), 1e-5);  // the notch at the top is not filled over
}

TEST(ShowroomBadgeTest, MaterialIsLitMetalOnBothFaces) {
    const auto material = ShowroomBadge::material(QColor(0x80, 0x40, 0x20), 0.8f);
    EXPECT_FLOAT_EQ(material->metallic, 0.56f);
    EXPECT_FLOAT_EQ(material->roughness, 0.31f);
    EXPECT_FLOAT_EQ(material->emission_energy, 0.15f);
    EXPECT_EQ(material->emission, QColor(0x80, 0x40, 0x20));
    EXPECT_EQ(material->cull(), Material::Cull::NONE);
    EXPECT_FALSE(material->unshaded);
}

}  // namespace
}  // namespace kovrat
