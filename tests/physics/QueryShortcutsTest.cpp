// The queries' shortcuts: a batch syncs once at its start (inside it the queries see the world as
// it stood then; once it ends, what code changed meanwhile is seen again, nested batches included);
// rays on a layer of few colliders test them directly; an overlap test stops at the first collider
// that counts.
#include "PhysicsScene.h"
#include "platform/scene/Object.h"

#include <functional>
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

namespace {
// A ray over one layer pushes nothing when nothing it could meet changed; whatever code did to
// that layer it still sees at once, while bodies on other layers fly about.
struct LayerRayCase {
    const char* name;
    // done to "Target" (a box on layer 3, at x = 20, under an unmoving holder) before the ray
    std::function<void(PhysicsScene& s, Object& target)> change;
    bool hitAtOrigin;
};

class LayerRays : public PhysicsScene, public ::testing::WithParamInterface<LayerRayCase> {};

TEST_P(LayerRays, SeeWhatCodeJustDidToTheirLayers) {
    Object& holder = Make("Holder", {0, 0, 0});
    Object& target = Make("Target", {20, 0, 0}, &holder);
    target.layer = 3;
    AddBox(target);
    for (int i = 0; i < 60; ++i) { // more than a direct test takes, on another layer, moving
        Rigidbody& crowd =
            Ball("Crowd" + std::to_string(i), {float(i % 10) * 2.0f - 9.0f, 10, float(i / 10)});
        crowd.SetVelocity({0, 0, 3});
    }
    world.Frame();
    world.Frame();
    GetParam().change(*this, target);
    EXPECT_EQ(physics.Raycast({0, 5, 0}, Vector3::Down(), 10, LayerMask::Only(3)).has_value(),
              GetParam().hitAtOrigin);
    // and nothing was lost on the other layers meanwhile
    EXPECT_EQ(physics.OverlapSphere({-9, 10, 0.2f}, 0.4f, LayerMask::Only(0)).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LayerRays,
    ::testing::Values(LayerRayCase{"Untouched", [](PhysicsScene&, Object&) {}, false},
                      LayerRayCase{"Moved",
                                   [](PhysicsScene&, Object& t) {
                                       t.GetTransform().SetPosition({0, 0, 0});
                                   },
                                   true},
                      LayerRayCase{"ParentMoved",
                                   [](PhysicsScene&, Object& t) {
                                       t.Parent()->GetTransform().SetPosition({-20, 0, 0});
                                   },
                                   true},
                      LayerRayCase{"Grown",
                                   [](PhysicsScene&, Object& t) {
                                       t.GetComponent<BoxCollider>()->size = {41, 1, 1};
                                   },
                                   true},
                      LayerRayCase{"MovedOffItsLayer",
                                   [](PhysicsScene&, Object& t) {
                                       t.GetTransform().SetPosition({0, 0, 0});
                                       t.layer = 4;
                                   },
                                   false},
                      LayerRayCase{"AnotherMovedOntoIt",
                                   [](PhysicsScene& s, Object&) {
                                       s.scene.Find("Crowd5")->GetTransform().SetPosition({0, 0, 0});
                                       s.scene.Find("Crowd5")->layer = 3;
                                   },
                                   true},
                      LayerRayCase{"MadeABodyAndTeleported",
                                   [](PhysicsScene& s, Object& t) {
                                       s.AddBody(t);
                                       t.GetTransform().SetPosition({0, 0, 0});
                                   },
                                   true},
                      LayerRayCase{"TurnedIntoATrigger",
                                   [](PhysicsScene&, Object& t) {
                                       t.GetComponent<Collider>()->isTrigger = true;
                                       t.GetTransform().SetPosition({0, 0, 0});
                                   },
                                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryPaths, ABodyOnTheRaysLayerIsSeenWhereTheStepLeftIt) {
    Rigidbody& mover = Ball("Mover", {-3, 0, 0});
    mover.GetObject().layer = 3;
    mover.SetVelocity({3, 0, 0});
    for (int i = 0; i < 30; ++i) {
        world.Frame();
        const auto hit = physics.Raycast({mover.Position().x, 5, 0}, Vector3::Down(), 10, LayerMask::Only(3));
        ASSERT_TRUE(hit.has_value()) << "frame " << i;
    }
}
} // namespace

namespace {
// A set gathered for many spheres answers every sphere as AnyOverlap does, whether few colliders
// count (tested one by one) or more than that takes (asked through the broadphase), among a
// crowd of bodies that do not count.
class OverlapSets : public PhysicsScene, public ::testing::WithParamInterface<int> {};

TEST_P(OverlapSets, AnswerEverySphereAsAnyOverlapDoes) {
    const auto goal = [&](const std::string& name, const Vector3& at) -> Object& {
        Object& o = Make(name, at);
        o.tag = "Goal";
        return o;
    };
    AddSphere(goal("Sphere", {-4, 0, 0}), 0.7f);
    AddBox(goal("Trigger", {-1.5f, 0, 0}), {1, 1, 2}, true);
    Object& turned = goal("Turned", {1.5f, 0, 1});
    turned.GetTransform().SetRotation(Quaternion::Euler(0, 40, 0));
    AddBox(turned, {2, 1, 0.5f});
    Object& twoParts = goal("TwoParts", {4, 0, 0});
    AddBody(twoParts);
    AddSphere(twoParts, 0.4f);
    Object& offset = Make("Offset", {4, 0, 1.2f}, &twoParts);
    offset.tag = "Goal";
    AddBox(offset, {0.5f, 0.5f, 0.5f});
    Object& elsewhere = goal("OtherLayer", {0, 0, -2});
    elsewhere.layer = 5;
    AddSphere(elsewhere);
    for (int i = 0; i < GetParam(); ++i) { // goals far off, enough to leave the one-by-one tests
        AddSphere(goal("Far" + std::to_string(i), {float(i), 0, 40}));
    }
    for (int i = 0; i < 80; ++i) { // bodies that do not count, all over the spheres' ground
        Rigidbody& debris =
            Ball("Debris" + std::to_string(i), {float(i % 16) * 0.8f - 6, 0, float(i / 16) - 2});
        debris.GetObject().GetTransform().SetLocalScale(Vector3::One() * 0.3f);
    }
    world.Frame();
    const auto goals = [](const Collider& c) { return c.GetObject().tag == "Goal"; };
    for (const QueryTriggers triggers : {QueryTriggers::Collide, QueryTriggers::Ignore}) {
        for (const LayerMask mask : {LayerMask::All(), LayerMask::Only(0)}) {
            const Physics::OverlapSet set = physics.GatherOverlaps(mask, triggers, goals);
            int met = 0;
            for (float x = -6; x <= 6; x += 0.25f) {
                for (float z = -3; z <= 3; z += 0.25f) {
                    for (const float radius : {0.05f, 0.6f}) {
                        const bool expected = physics.AnyOverlap({x, 0, z}, radius, mask, triggers, goals);
                        ASSERT_EQ(set.Any({x, 0, z}, radius), expected)
                            << "at " << x << ", " << z << " radius " << radius << " mask " << mask.bits
                            << (triggers == QueryTriggers::Collide ? " with" : " without") << " triggers";
                        met += expected ? 1 : 0;
                    }
                }
            }
            EXPECT_GT(met, 100);
            EXPECT_FALSE(set.Any({0, 0, 0}, -1.0f));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Counting, OverlapSets, ::testing::Values(0, 60),
                         [](const auto& info) { return info.param == 0 ? "AFew" : "TooManyForOneByOne"; });

// Leaving takes effect at once, batch or not: a set or a ray in a batch no longer meets a collider
// switched off meanwhile (and touches nothing of it).
TEST_F(QueryBatches, MissAColliderThatLeftWhileTheyLived) {
    Object& goal = Make("Goal", {0, 0, 0});
    goal.tag = "Goal";
    goal.layer = 3;
    AddBox(goal);
    world.Frame();
    const Physics::OverlapSet set =
        physics.GatherOverlaps(LayerMask::All(), QueryTriggers::Collide,
                               [](const Collider& c) { return c.GetObject().tag == "Goal"; });
    EXPECT_TRUE(set.Any({0, 0, 0}, 0.1f));
    EXPECT_TRUE(physics.Raycast({0, 5, 0}, Vector3::Down(), 10, LayerMask::Only(3)).has_value());
    goal.SetActive(false);
    EXPECT_FALSE(set.Any({0, 0, 0}, 0.1f));
    EXPECT_FALSE(physics.Raycast({0, 5, 0}, Vector3::Down(), 10, LayerMask::Only(3)).has_value());
}
} // namespace
