/*
 * Pins down how scene nodes own, find, place and update one another, and how meshes, cameras and
 * viewports build on that. Parents own their children, and the raw pointers held by the tests are
 * borrowed, valid as long as the owning node or a detached handle lives. Transforms are stored
 * locally and combined along the parent chain, so most expected vectors here come from small cases
 * worked out by hand. Visibility, processing and the ready step also pass through the tree, but
 * each combines a node's own state with its ancestors' in its own way. Cameras are looked up per
 * scope, with a viewport forming a scope of its own.
 */
#include "engine/scene/aabb.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/viewport3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kovrat {
namespace {

constexpr float PI = float(M_PI);

// Compares each axis separately, so a failure names the component that is off; the tolerance
// absorbs float error from the trigonometry.
void expect_vec(const QVector3D &actual, const QVector3D &expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x(), expected.x(), eps) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), eps) << "y";
    EXPECT_NEAR(actual.z(), expected.z(), eps) << "z";
}

// A small stadium-like tree: Stadium/ArenaLighting/Atmosphere, Stadium/StadiumBowl/UpperSupporters.
struct SceneTree : ::testing::Test {
    // The root is held by value and owns everything below it. The pointers that follow depend on
    // declaration order, since each initialiser uses a node created above it.
    Node3D root{QStringLiteral("Stadium")};
    Node3D *lighting = root.add_new<Node3D>(QStringLiteral("ArenaLighting"));
    Node3D *atmosphere = lighting->add_new<Node3D>(QStringLiteral("Atmosphere"));
    Node3D *bowl = root.add_new<Node3D>(QStringLiteral("StadiumBowl"));
    Node3D *supporters = bowl->add_new<Node3D>(QStringLiteral("UpperSupporters"));
};

TEST_F(SceneTree, FindsNodesByRelativePath) {
    EXPECT_EQ(root.find(u"ArenaLighting/Atmosphere"), atmosphere);
    EXPECT_EQ(root.find(u"StadiumBowl/UpperSupporters"), supporters);
    // Two dots step up to the parent, so a sibling branch can be reached without starting from the
    // root.
    EXPECT_EQ(bowl->find(u"../ArenaLighting"), lighting);
    EXPECT_EQ(root.find(u""), &root);
    EXPECT_EQ(root.find(u"ArenaLighting/Missing"), nullptr);
    EXPECT_EQ(root.find(u"Atmosphere"), nullptr) << "paths are relative, not searches";
    EXPECT_EQ(root.find_descendant(u"Atmosphere"), atmosphere);
    EXPECT_EQ(supporters->path_from(&root), QStringLiteral("StadiumBowl/UpperSupporters"));
    // The lighting node is not an ancestor of the supporters, so there is no downward path and the
    // result is empty.
    EXPECT_TRUE(supporters->path_from(lighting).isEmpty());
    EXPECT_EQ(root.child_count(), 2);
    EXPECT_EQ(bowl->index_in_parent(), 1);
}

TEST_F(SceneTree, RemovesAndFreesChildren) {
    // Ownership moves to the returned handle, which is what keeps bowl and its supporters valid
    // for the checks that follow.
    std::unique_ptr<Node3D> detached = root.remove_child(bowl);
    ASSERT_EQ(detached.get(), bowl);
    EXPECT_EQ(bowl->parent(), nullptr);
    EXPECT_EQ(root.child_count(), 1);
    EXPECT_EQ(root.remove_child(supporters), nullptr) << "only direct children can be removed";
    // This destroys the lighting branch, so the fixture's lighting and atmosphere pointers must
    // not be used after it; the detached bowl is unaffected.
    root.free_children();
    EXPECT_EQ(root.child_count(), 0);
}

TEST_F(SceneTree, KeepsMetadataByKey) {
    lighting->set_meta(QStringLiteral("night"), true);
    supporters->set_meta(QStringLiteral("half_width"), 3.445);
    EXPECT_TRUE(lighting->meta(QStringLiteral("night")).toBool());
    EXPECT_DOUBLE_EQ(supporters->meta(QStringLiteral("half_width")).toDouble(), 3.445);
    EXPECT_FALSE(root.has_meta(QStringLiteral("night")));
    // The second argument is the value returned when the key is absent.
    EXPECT_EQ(root.meta(QStringLiteral("kind"), 7).toInt(), 7);
    supporters->remove_meta(QStringLiteral("half_width"));
    EXPECT_FALSE(supporters->has_meta(QStringLiteral("half_width")));
}

TEST_F(SceneTree, HiddenNodeHidesItsSubtree) {
    EXPECT_TRUE(supporters->is_visible_in_tree());
    bowl->hide();
    EXPECT_TRUE(supporters->is_visible()) << "own flag unchanged";
    EXPECT_FALSE(supporters->is_visible_in_tree());
    EXPECT_TRUE(atmosphere->is_visible_in_tree());
    bowl->show();
    EXPECT_TRUE(supporters->is_visible_in_tree());
}

// Records when nodes become ready and how often they are processed. The log pointer must be set
// before a node enters a live tree, because ready() uses it without a null check.
struct Counting : Node3D {
    using Node3D::Node3D;
    std::vector<QString> *log = nullptr;
    int processed = 0;
    void ready() override {
        // The node's own name is logged before it adds a child, which fixes the order as Builder,
        // then Made.
        log->push_back(name());
        if (name() == u"Builder") {
            // Children made while building get their own ready step at once.
            auto made = std::make_unique<Counting>(QStringLiteral("Made"));
            // The log has to be handed over before add_child, since adding to a live tree runs the
            // child's ready step inside that call.
            made->log = log;
            add_child(std::move(made));
        }
    }
    void process(double) override { ++processed; }
};

TEST(SceneTreeLife, ReadyRunsOnceChildrenFirstWhenEnteringALiveTree) {
    std::vector<QString> log;
    Node3D root(QStringLiteral("Root"));
    auto builder = std::make_unique<Counting>(QStringLiteral("Builder"));
    builder->log = &log;
    auto inner = std::make_unique<Counting>(QStringLiteral("Inner"));
    inner->log = &log;
    // Kept because the unique pointer is moved into the tree below and is empty afterwards.
    Counting *builder_raw = builder.get();
    builder->add_child(std::move(inner));
    root.add_child(std::move(builder));
    EXPECT_TRUE(log.empty()) << "not live yet";
    root.make_tree_root();
    // Inner is ready first as a child, then Builder logs itself, and Made is added and made ready
    // during Builder's step.
    EXPECT_EQ(log, (std::vector<QString>{"Inner", "Builder", "Made"}));
    // Moving a ready node elsewhere in the tree does not build it again.
    Node3D *other = root.add_new<Node3D>(QStringLiteral("Other"));
    builder_raw->reparent(other);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_TRUE(builder_raw->is_inside_tree());
}

TEST(SceneTreeLife, ProcessingFollowsOwnFlagAndSubtreeSwitch) {
    // This root is not made a tree root, so ready() does not run and the nodes can leave their log
    // unset; processing works all the same.
    Node3D root;
    auto *a = root.add_new<Counting>(QStringLiteral("A"));
    auto *b = a->add_new<Counting>(QStringLiteral("B"));
    a->set_processing(true);
    b->set_processing(true);
    root.propagate_process(0.016);
    EXPECT_EQ(a->processed, 1);
    EXPECT_EQ(b->processed, 1);
    a->set_processing(false);
    root.propagate_process(0.016);
    EXPECT_EQ(a->processed, 1);
    EXPECT_EQ(b->processed, 2) << "a node's own switch leaves its children running";
    // The subtree switch overrides the flags beneath it: b still has its own flag on, yet it no
    // longer runs and can_process() reports so.
    root.set_subtree_processing(false);
    root.propagate_process(0.016);
    EXPECT_EQ(b->processed, 2);
    EXPECT_FALSE(b->can_process());
}

TEST(Transforms, EulerYxzAppliesHeadingThenPitch) {
    // The player camera: heading yaw about y, then pitched down by 0.12 rad.
    const float yaw = -PI / 2;
    Node3D camera;
    camera.set_rotation(QVector3D(-0.12f, yaw, 0));
    // A node looks along its negative z axis, so forward is the third basis column negated. In the
    // other order, pitch about x would leave a forward vector already on +x untouched, and the
    // tilt would vanish.
    const QVector3D forward = -camera.basis().column(2);
    // Yaw -pi/2 looks toward +x; the pitch tilts it slightly down.
    expect_vec(forward, QVector3D(std::cos(0.12f), -std::sin(0.12f), 0));
    expect_vec(camera.rotation(), QVector3D(-0.12f, yaw, 0));
}

TEST(Transforms, RotationAndScaleStaySeparate) {
    Node3D node;
    node.set_scale(QVector3D(2, 3, 4));
    // Set after the scale, so this would also catch a rotation setter that rebuilds the basis and
    // loses the scale.
    node.set_rotation(QVector3D(0, PI / 2, 0));
    expect_vec(node.scale(), QVector3D(2, 3, 4));
    // The local x axis, scaled by 2, turned a quarter about y, points along -z.
    expect_vec(node.basis().column(0), QVector3D(0, 0, -2));
    // The turn adds to the existing quarter, making a half turn in all, so the scaled x axis ends
    // up at -2.
    node.rotate_y(PI / 2);
    expect_vec(node.basis().column(0), QVector3D(-2, 0, 0));
}

TEST(Transforms, GlobalTransformComposesAndInverts) {
    Node3D root;
    auto *group = root.add_new<Node3D>();
    group->set_position(QVector3D(10, 0, 0));
    group->rotate_y(PI);  // a half turn
    auto *child = group->add_new<Node3D>();
    child->set_position(QVector3D(1, 2, 3));
    // The half turn takes (1, 2, 3) to (-1, 2, -3), and the group's offset of 10 along x then
    // gives (9, 2, -3).
    expect_vec(child->global_position(), QVector3D(9, 2, -3));
    expect_vec(child->to_local(QVector3D(9, 2, -3)), QVector3D(0, 0, 0));
    child->set_global_position(QVector3D(0, 0, 0));
    expect_vec(child->position(), QVector3D(10, 0, 0));  // the half turn mirrors x and z
    const Transform3D t = child->global_transform();
    EXPECT_TRUE((t * t.inverse()).is_equal_approx(Transform3D()));
}

TEST(Transforms, ReparentKeepsWorldPlacement) {
    Node3D root;
    auto *a = root.add_new<Node3D>();
    a->set_position(QVector3D(5, 0, 0));
    auto *b = root.add_new<Node3D>();
    // The new parent is both shifted and rotated, so keeping the old local transform, or
    // correcting only the position, would visibly move the item.
    b->set_position(QVector3D(0, 0, 7));
    b->rotate_y(0.5f);
    auto *item = a->add_new<Node3D>();
    item->set_position(QVector3D(1, 1, 1));
    // Taken before the move, since reparenting rewrites the local transform to keep this one.
    const Transform3D before = item->global_transform();
    item->reparent(b);
    EXPECT_EQ(item->parent(), b);
    EXPECT_TRUE(item->global_transform().is_equal_approx(before, 1e-4f));
}

TEST(Transforms, LookAtTurnsMinusZOrPlusZTowardTheTarget) {
    Node3D root;
    auto *board = root.add_new<Node3D>();
    board->set_position(QVector3D(-18.25f, 7, -12.25f));
    board->set_scale(QVector3D(1, 2, 1));
    // A scoreboard turns its +z face toward the pitch centre at its own height.
    board->look_at(QVector3D(0, 7, 0), QVector3D(0, 1, 0), true);
    // The board and the target share height 7, so the direction is level and the board stays
    // upright.
    const QVector3D to_centre = (QVector3D(0, 7, 0) - board->global_position()).normalized();
    expect_vec(board->basis().column(2).normalized(), to_centre);
    expect_vec(board->basis().column(1).normalized(), QVector3D(0, 1, 0));
    expect_vec(board->scale(), QVector3D(1, 2, 1));  // look-at keeps the scale
    // A floodlight head turns its -z axis toward a point below it.
    auto *head = root.add_new<Node3D>();
    head->set_position(QVector3D(19.5f, 10, 13.5f));
    head->look_at(QVector3D(4.48f, 0, 2.8f));
    const QVector3D aim = (QVector3D(4.48f, 0, 2.8f) - head->global_position()).normalized();
    expect_vec(-head->basis().column(2), aim);
    // Straight down still gives a valid orthonormal basis.
    head->look_at(head->global_position() + QVector3D(0, -1, 0));
    expect_vec(-head->basis().column(2), QVector3D(0, -1, 0));
    // A determinant of 1 means the axes neither collapsed nor became mirrored, which is the risk
    // when the view direction is parallel to the up vector.
    EXPECT_NEAR(head->basis().determinant(), 1.0f, 1e-4f);
}

TEST(Bounds, MeshNodeBoundsFollowCullingSettingsAndTransforms) {
    Node3D root;
    auto *node = root.add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(QVector3D(2, 4, 6)));
    // An Aabb is given as its lowest corner and its size, and the box mesh is centred on the
    // origin, so a 2 by 4 by 6 box starts at (-1, -2, -3).
    EXPECT_TRUE(node->bounds().is_equal_approx(Aabb(QVector3D(-1, -2, -3), QVector3D(2, 4, 6))));
    // The margin applies on every side: the corner moves out by 0.5 and each size grows by 1.
    node->set_extra_cull_margin(0.5f);
    EXPECT_TRUE(node->bounds().is_equal_approx(Aabb(QVector3D(-1.5f, -2.5f, -3.5f), QVector3D(3, 5, 7))));
    // Reset so that the world bounds below reflect the mesh and transforms alone.
    node->set_extra_cull_margin(0);
    root.set_position(QVector3D(10, 0, 0));
    node->rotate_y(PI / 2);
    // The quarter turn swaps the x and z sizes, giving 6 by 4 by 2. Centred on x = 10, the box
    // then starts at 10 - 3 = 7.
    EXPECT_TRUE(node->world_bounds().is_equal_approx(Aabb(QVector3D(7, -2, -1), QVector3D(6, 4, 2)), 1e-4f));
    const Aabb beam(QVector3D(-4.2f, -4.2f, -10), QVector3D(8.4f, 8.4f, 10.3f));
    node->set_custom_aabb(beam);
    EXPECT_TRUE(node->bounds().is_equal_approx(beam)) << "an explicit box replaces the mesh's";
}

TEST(Bounds, InstancedBoundsCoverEveryInstanceUnlessExplicit) {
    auto instances = InstancedMesh::create(PrimitiveMeshes::box(), 3);
    instances->set_instance_transform(0, Transform3D::translated(QVector3D(-5, 0, 0)));
    instances->set_instance_transform(1, Transform3D(Basis::from_scale(QVector3D(1, 4, 1)), QVector3D(0, 0, 0)));
    instances->set_instance_transform(2, Transform3D::translated(QVector3D(5, 0, 2)));
    InstancedMeshNode node(QStringLiteral("Crowd"), instances);
    // The outer instances reach from -5.5 to 5.5 along x, the one scaled by 4 spans -2 to 2 in
    // height, and the last, shifted by 2, extends z to 2.5. The union is therefore 11 by 4 by 3.
    EXPECT_TRUE(node.bounds().is_equal_approx(Aabb(QVector3D(-5.5f, -2, -0.5f), QVector3D(11, 4, 3))));
    // Changed after the bounds were already read once, so a stale cached box would show up here.
    instances->set_instance_transform(2, Transform3D::translated(QVector3D(20, 0, 0)));
    EXPECT_NEAR(node.bounds().end().x(), 20.5f, 1e-5f) << "recomputed after a transform changes";
    // The explicit box wins even though an instance still lies at x = 20, well outside it.
    instances->set_custom_aabb(Aabb(QVector3D(-1, 0, -1), QVector3D(2, 8, 2)));
    EXPECT_TRUE(node.bounds().is_equal_approx(Aabb(QVector3D(-1, 0, -1), QVector3D(2, 8, 2))));
}

TEST(Cameras, ProjectsDepthAndViewVolume) {
    Node3D root;
    auto *camera = root.add_new<Camera3D>();
    camera->fov = 82;
    camera->near_plane = 0.05f;
    camera->far_plane = 150;
    camera->look_at_from_position(QVector3D(0, 19, 8), QVector3D(0, 0, 0));
    const QSize size(1280, 720);
    const auto centre = camera->project(QVector3D(0, 0, 0), size);
    ASSERT_TRUE(centre.has_value());
    // The camera looks straight at the origin, which therefore lands in the middle of the 1280 by
    // 720 image.
    EXPECT_NEAR(centre->x(), 640, 0.01);
    EXPECT_NEAR(centre->y(), 360, 0.01);
    // Depth is measured along the view direction; for a point on that axis it equals the plain
    // distance, about 20.6 here.
    EXPECT_NEAR(camera->depth(QVector3D(0, 0, 0)), QVector3D(0, 19, 8).length(), 1e-3f);
    EXPECT_TRUE(camera->is_position_in_view(QVector3D(0, 0, 0), size));
    EXPECT_FALSE(camera->is_position_in_view(QVector3D(0, 40, 30), size)) << "behind the camera";
    EXPECT_FALSE(camera->project(QVector3D(0, 40, 30), size).has_value());
    // Moving along x is sideways to this camera, so the depth stays near 20.6 while the offset of
    // 300 is far beyond the view's half width.
    EXPECT_FALSE(camera->is_position_in_view(QVector3D(300, 0, 0), size)) << "far outside the side";
    // A point up the screen projects above the centre.
    const auto further = camera->project(QVector3D(0, 0, -5), size);
    ASSERT_TRUE(further.has_value());
    // Image y grows downward, so higher on the screen means a smaller value.
    EXPECT_LT(further->y(), 360);
}

TEST(Cameras, OneCurrentCameraPerWorld) {
    Node3D root;
    auto *main_camera = root.add_new<Camera3D>();
    // Nested under a plain node, which does not open a new scope, so this camera competes with
    // main_camera.
    auto *other = root.add_new<Node3D>()->add_new<Camera3D>();
    auto *rear = root.add_new<Viewport3D>(QStringLiteral("RearViewport"), QSize(384, 192), false);
    auto *rear_camera = rear->add_new<Camera3D>();
    main_camera->make_current();
    // Making this one current must not clear main_camera, because the viewport between them
    // separates the two scopes.
    rear_camera->make_current();
    EXPECT_TRUE(main_camera->is_current()) << "the viewport's camera belongs to another scope";
    EXPECT_EQ(Camera3D::find_current(&root), main_camera);
    EXPECT_EQ(Camera3D::find_current(rear), rear_camera);
    // Within one scope the newest choice replaces the previous one.
    other->make_current();
    EXPECT_FALSE(main_camera->is_current());
    EXPECT_EQ(Camera3D::find_current(&root), other);
    EXPECT_EQ(rear->world(), &root) << "a viewport without its own world draws the one it sits in";
}

}  // namespace
}  // namespace kovrat
