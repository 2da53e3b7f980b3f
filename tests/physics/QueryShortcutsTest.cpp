// The queries' shortcuts: a batch syncs once at its start (inside it the queries see the world as
// it stood then; once it ends, what code changed meanwhile is seen again, nested batches included);
// rays on a layer of few colliders test them directly; an overlap test stops at the first collider
// that counts.
#include "PhysicsScene.h"
#include "platform/scene/Object.h"

#include <string>
#include <tuple>

namespace {
using QueryBatches = PhysicsScene;

TEST_F(QueryBatches, SeeTheWorldAsItStoodAtTheirStartAndWhatChangedOnceTheyEnd) {
    Object& goal = Make("Goal", {0, 0, 0});
    AddSphere(goal);
    world.Frame();
    goal.GetTransform().SetPosition({20, 0, 0}); // before the batch: seen
    {
        const Physics::QueryBatch outer = physics.BatchQueries();
        EXPECT_TRUE(physics.OverlapSphere({0, 0, 0}, 0.1f).empty());
        EXPECT_EQ(physics.OverlapSphere({20, 0, 0}, 0.1f).size(), 1u);
        goal.GetTransform().SetPosition({0, 0, 0}); // inside: not yet
        {
            const Physics::QueryBatch inner = physics.BatchQueries();
            EXPECT_FALSE(physics.Raycast({0, 5, 0}, Vector3::Down()).has_value());
        }
        EXPECT_EQ(physics.OverlapSphere({20, 0, 0}, 0.1f).size(), 1u) << "the outer batch still holds";
    }
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 0.1f).size(), 1u);
    EXPECT_TRUE(physics.Raycast({0, 5, 0}, Vector3::Down()).has_value());
}

} // namespace

namespace {
using QueryPaths = PhysicsScene;

// Rays on a crowded layer walk the broadphase; rays on a layer of a few colliders test those
// directly. Both find the nearest collider the same way.
TEST_F(QueryPaths, RaysFindTheNearestColliderOnCrowdedAndSparseLayersAlike) {
    const auto row = [&](int layer, int count, float z) {
        for (int i = 0; i < count; ++i) {
            Object& box =
                Make("Box" + std::to_string(layer) + "_" + std::to_string(i), {2.0f * i, 0.1f * i, z});
            AddBox(box);
            box.layer = layer;
        }
    };
    row(9, 60, 0.0f);  // more than a direct test takes
    row(10, 6, 10.0f); // a few
    world.Frame();
    for (const auto& [layer, z, count] : {std::tuple{9, 0.0f, 60}, std::tuple{10, 10.0f, 6}}) {
        for (const int i : {0, 3, count - 1}) {
            const auto hit =
                physics.Raycast({2.0f * i, 20, z}, Vector3::Down(), 100.0f, LayerMask::Only(layer));
            ASSERT_TRUE(hit) << "layer " << layer << " box " << i;
            EXPECT_EQ(hit->collider->GetObject().name,
                      "Box" + std::to_string(layer) + "_" + std::to_string(i));
            EXPECT_NEAR(hit->distance, 20.0f - (0.1f * i + 0.5f), 1e-4f);
        }
        EXPECT_FALSE(
            physics.Raycast({2.0f * count + 5, 20, z}, Vector3::Down(), 100.0f, LayerMask::Only(layer)));
    }
}

TEST_F(QueryPaths, AnyOverlapCountsOnlyWhatThePredicateAcceptsAndHonoursTheTriggerSwitch) {
    Object& plain = Make("Plain", {0, 0, 0});
    AddSphere(plain);
    Object& marked = Make("Marked", {0.5f, 0, 0});
    AddSphere(marked, 0.5f, true);
    marked.tag = "Goal";
    world.Frame();
    const auto goals = [](const Collider& c) { return c.GetObject().tag == "Goal"; };
    EXPECT_TRUE(physics.AnyOverlap({0, 0, 0}, 0.1f, LayerMask::All(), QueryTriggers::Collide, goals));
    EXPECT_FALSE(physics.AnyOverlap({0, 0, 0}, 0.1f, LayerMask::All(), QueryTriggers::Ignore, goals));
    EXPECT_FALSE(physics.AnyOverlap({-0.45f, 0, 0}, 0.01f, LayerMask::All(), QueryTriggers::Collide, goals))
        << "only the plain sphere reaches there";
    EXPECT_TRUE(physics.AnyOverlap({-0.45f, 0, 0}, 0.01f, LayerMask::All(), QueryTriggers::Collide,
                                   [](const Collider&) { return true; }));
}
} // namespace
