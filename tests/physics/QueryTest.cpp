// Queries: ray casts with masks, length and the trigger switch, rays that start inside a
// collider, sphere overlaps, and both seeing what code did earlier in the same frame.
#include <cmath>
#include <functional>

#include "PhysicsScene.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace {
using Queries = PhysicsScene;

// Down the y axis from (0, 10, 0): a box on the ignore-ray layer with its top at y = 5, a trigger
// with its top at y = 3, the ground (layer 8) with its top at y = 0.
class RayScene : public PhysicsScene {
public:
    // No frame is run after the objects are made, so the first query of each test has to take them
    // in by itself.
    RayScene() {
        Object& ground = Make("Ground", {0, -0.5f, 0});
        AddBox(ground, {20, 1, 20});
        ground.layer = 8;
        Object& zone = Make("Zone", {0, 2.5f, 0});
        AddBox(zone, {2, 1, 2}, true);
        Object& hidden = Make("Hidden", {0, 4.5f, 0});
        AddBox(hidden);
        hidden.layer = kIgnoreRaycastLayer;
    }
    // A miss becomes "-", so hits and misses go through the same string comparison, and a failure
    // prints the name of the wrong collider.
    std::string Hit(const std::optional<RaycastHit>& hit) const {
        return hit ? hit->collider->GetObject().name : "-";
    }
};

// PrintTo lets GoogleTest show a case by its name; without it a struct like this is dumped as raw
// bytes.
struct RayCase {
    const char* name;
    friend void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }
    LayerMask mask;
    QueryTriggers triggers;
    bool globalTriggers;
    float maxDistance;
    const char* hit;
    // Measured from y = 10. It is read only when the ray hit something, so the 0 in the "-" cases
    // is a filler.
    float distance;
};

class Rays : public RayScene, public ::testing::WithParamInterface<RayCase> {};

TEST_P(Rays, FindTheNearestColliderTheyMayHit) {
    const RayCase& c = GetParam();
    // Has to be set before the cast, since the UseGlobal cases take their trigger rule from it.
    physics.queriesHitTriggers = c.globalTriggers;
    const auto hit = physics.Raycast({0, 10, 0}, {0, -1, 0}, c.maxDistance, c.mask, c.triggers);
    EXPECT_EQ(Hit(hit), c.hit);
    // The name check above has already failed if a hit was expected and none came; this guard only
    // keeps the empty optional from being read.
    if (hit) {
        EXPECT_NEAR(hit->distance, c.distance, 1e-5f);
        EXPECT_NEAR(hit->point.y, 10.0f - c.distance, 1e-5f);
        // The ray comes straight down onto flat box tops, so the same normal holds for whichever
        // box is struck.
        EXPECT_EQ(hit->normal, Vector3::Up());
    }
}

constexpr float kEndless = std::numeric_limits<float>::infinity();
// Distances are 10 minus the height of the top face: 10 - 5 = 5 for Hidden, 10 - 3 = 7 for Zone
// and 10 - 0 = 10 for Ground. TooShort and JustLongEnough sit on either side of that last one, at
// 9.9 and 10.1. Two cases set the global switch to false: with UseGlobal the ray passes through
// Zone, with Collide it stops there after all.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rays,
    ::testing::Values(
        RayCase{"DefaultMaskSkipsTheIgnoreRayLayer", kDefaultRaycastLayers, QueryTriggers::UseGlobal, true,
                kEndless, "Zone", 7},
        RayCase{"EveryLayer", LayerMask::All(), QueryTriggers::UseGlobal, true, kEndless, "Hidden", 5},
        RayCase{"TriggersIgnoredByTheQuery", kDefaultRaycastLayers, QueryTriggers::Ignore, true, kEndless,
                "Ground", 10},
        RayCase{"TriggersIgnoredByTheGlobalSetting", kDefaultRaycastLayers, QueryTriggers::UseGlobal, false,
                kEndless, "Ground", 10},
        RayCase{"QueryOverridesTheGlobalSetting", kDefaultRaycastLayers, QueryTriggers::Collide, false,
                kEndless, "Zone", 7},
        RayCase{"OneLayer", LayerMask::Only(8), QueryTriggers::UseGlobal, true, kEndless, "Ground", 10},
        RayCase{"TooShort", LayerMask::Only(8), QueryTriggers::UseGlobal, true, 9.9f, "-", 0},
        RayCase{"JustLongEnough", LayerMask::Only(8), QueryTriggers::UseGlobal, true, 10.1f, "Ground", 10},
        RayCase{"EmptyLayer", LayerMask::Only(5), QueryTriggers::UseGlobal, true, kEndless, "-", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero vector has no direction to normalise, so the query has to come back empty rather than
// work with undefined numbers.
TEST_F(RayScene, ZeroDirectionOrLengthHitsNothing) {
    EXPECT_FALSE(physics.Raycast({0, 10, 0}, Vector3::Zero()));
    EXPECT_FALSE(physics.Raycast({0, 10, 0}, Vector3::Down(), 0.0f));
}

TEST_F(RayScene, DirectionNeedNotBeUnitLength) {
    // The direction is 40 long, yet the distance must come out as 10 world units, not as the
    // fraction 0.25 of the vector given.
    const auto hit = physics.Raycast({0, 10, 0}, {0, -40, 0}, kEndless, LayerMask::Only(8));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 10.0f, 1e-5f);
}

// Three rays start inside a sphere, a box and a capsule in turn. Each must pass out through its
// own shape and report the next one along its way.
TEST_F(Queries, RayIgnoresTheCollidersThatContainItsOrigin) {
    Object& ground = Make("Ground", {0, -0.5f, 0});
    AddBox(ground, {20, 1, 20});
    Rigidbody& ball = Ball("Ball", {0, 1, 0});
    Object& crate = Make("Crate", {5, 1, 0});
    AddBox(crate, {2, 2, 2});
    Object& post = Make("Post", {10, 1, 0});
    post.AddComponent<CapsuleCollider>();
    // The ball is made without gravity or velocity, so it is still at y = 1 after the step and its
    // probe measures 1 down to the ground.
    Step();
    const auto probe = physics.Raycast(ball.Position(), Vector3::Down(), 10.0f);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->collider->GetObject().name, "Ground") << "the ball's probe never hits the ball";
    EXPECT_NEAR(probe->distance, 1.0f, 1e-5f);
    // Starts at the crate's centre. The crate ends at x = 6 and the post, 0.5 in radius, begins at
    // x = 9.5, which is 4.5 from the origin of the ray.
    const auto out = physics.Raycast({5, 1, 0}, Vector3::Right());
    ASSERT_TRUE(out);
    EXPECT_EQ(out->collider->GetObject().name, "Post") << "from inside the crate to the post beyond";
    EXPECT_NEAR(out->distance, 4.5f, 1e-5f);
    // y = 1.5 is still inside the post, which spans y = 0 to 2, and also within the crate's
    // height, so the ray leaves the one and meets the other.
    const auto back = physics.Raycast({10, 1.5f, 0}, -Vector3::Right());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->collider->GetObject().name, "Crate");
}

// Point and normal are in world space. The expected distance is not stored, because the test
// derives it from origin and point.
struct ShapeRayCase {
    const char* name;
    friend void PrintTo(const ShapeRayCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(PhysicsScene&, Object&)> build; // the target, at the origin
    Vector3 origin;
    Vector3 direction;
    Vector3 point;
    Vector3 normal;
};

class ShapeRays : public PhysicsScene, public ::testing::WithParamInterface<ShapeRayCase> {};

TEST_P(ShapeRays, ReportWhereAndHowTheyStrikeTheSurface) {
    const ShapeRayCase& c = GetParam();
    Object& target = Make("Target", {0, 0, 0});
    // The target is built, turned or scaled here and queried right after with no frame between, so
    // the ray has to meet the shape in its final pose.
    c.build(*this, target);
    const auto hit = physics.Raycast(c.origin, c.direction);
    ASSERT_TRUE(hit);
    // One distance between the two points checks the three coordinates together; the actual values
    // are printed because the distance alone would not tell which one is off.
    EXPECT_NEAR(Vector3::Distance(hit->point, c.point), 0.0f, 1e-4f)
        << hit->point.x << " " << hit->point.y << " " << hit->point.z;
    EXPECT_NEAR(Vector3::Distance(hit->normal, c.normal), 0.0f, 1e-4f)
        << hit->normal.x << " " << hit->normal.y << " " << hit->normal.z;
    EXPECT_NEAR(hit->distance, Vector3::Distance(c.origin, c.point), 1e-4f);
}

// On a unit sphere at the origin the surface at height 0.6 lies at x = -sqrt(1 - 0.6 * 0.6) =
// -0.8. The radius is 1, so that point is its own normal too.
const float kRoot = std::sqrt(1.0f - 0.36f);
// The capsule cases rest on the component's defaults: the side is struck 0.5 from the axis and the
// top 1 from the centre. With direction 0 the long axis lies along x, which moves that far end to
// x = 1.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeRays,
    ::testing::Values(
        ShapeRayCase{"SphereOffCentre",
                     [](PhysicsScene& s, Object& o) { s.AddSphere(o, 1.0f); },
                     {-5, 0.6f, 0},
                     Vector3::Right(),
                     {-kRoot, 0.6f, 0},
                     {-kRoot, 0.6f, 0}},
        ShapeRayCase{"TurnedBox",
                     [](PhysicsScene& s, Object& o) {
                         // Unturned, the box would reach only to y = 0.5 and the ray at y = 1.5
                         // would pass over it. Turned by 90 degrees it spans y = -2 to 2 and its
                         // near face is at x = -0.5.
                         s.AddBox(o, {4, 1, 1});
                         o.GetTransform().SetRotation(Quaternion::Euler(0, 0, 90)); // stands 4 tall
                     },
                     {-5, 1.5f, 0},
                     Vector3::Right(),
                     {-0.5f, 1.5f, 0},
                     -Vector3::Right()},
        ShapeRayCase{"ScaledBoxWithCentre",
                     [](PhysicsScene& s, Object& o) {
                         // The scale applies to the centre as well as the size: the centre goes to
                         // y = 1 * 2 = 2 and the half height to 0.5 * 2 = 1, so the top is at y =
                         // 3. Scaling the size alone would give 2.
                         s.AddBox(o).center = {0, 1, 0};
                         o.GetTransform().SetLocalScale({2, 2, 2});
                     },
                     {0, 10, 0},
                     Vector3::Down(),
                     {0, 3, 0},
                     Vector3::Up()},
        ShapeRayCase{"CapsuleSide",
                     [](PhysicsScene&, Object& o) { o.AddComponent<CapsuleCollider>(); },
                     {-5, 0.3f, 0},
                     Vector3::Right(),
                     {-0.5f, 0.3f, 0},
                     -Vector3::Right()},
        ShapeRayCase{"CapsuleCap",
                     [](PhysicsScene&, Object& o) { o.AddComponent<CapsuleCollider>(); },
                     {0, 10, 0},
                     Vector3::Down(),
                     {0, 1, 0},
                     Vector3::Up()},
        ShapeRayCase{"CapsuleAlongX",
                     [](PhysicsScene&, Object& o) { o.AddComponent<CapsuleCollider>().direction = 0; },
                     {10, 0, 0},
                     -Vector3::Right(),
                     {1, 0, 0},
                     Vector3::Right()}),
    [](const auto& info) { return std::string(info.param.name); });

// The farther box is made first, so a query that kept the first collider it came across would
// report Far. Near's front face is at 4 - 0.5 = 3.5.
TEST_F(Queries, NearestHitWinsWhateverTheCreationOrder) {
    Object& far = Make("Far", {0, 0, 10});
    AddBox(far);
    Object& near = Make("Near", {0, 0, 4});
    AddBox(near);
    const auto hit = physics.Raycast({0, 0, 0}, Vector3::Forward());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->GetObject().name, "Near");
    EXPECT_NEAR(hit->distance, 3.5f, 1e-5f);
}

TEST_F(Queries, OverlapFindsEveryColliderReachingIntoTheSphereInCreationOrder) {
    // like a bomb of radius 16: a star's centre may lie past the radius while its collider reaches in
    Object& reaching = Make("Reaching", {16.3f, 0, 0});
    // Its nearest point is 16.3 - 0.5 = 15.8 away, within 16, although its centre is outside.
    AddSphere(reaching, 0.5f);
    Object& inside = Make("Inside", {0, 15.9f, 0});
    AddSphere(inside, 0.5f);
    Object& beyond = Make("Beyond", {0, 0, -16.6f});
    // Its nearest point is 16.6 - 0.5 = 16.1 away, so this is the one object that must be left
    // out.
    AddSphere(beyond, 0.5f);
    Object& corner = Make("Corner", {12, 12, 0}); // the box's corner is 16.97 away, its face 15.56
    // The box spans 11 to 13 in x and y. Its nearest edge passes (11, 11, 0), sqrt(242) = 15.56
    // away, while its centre is 16.97 away.
    AddBox(corner, {2, 2, 2});
    Object& zone = Make("Zone", {0, 0, 3});
    AddBox(zone, {1, 1, 1}, true);
    std::vector<std::string> names;
    for (const Collider* c : physics.OverlapSphere({0, 0, 0}, 16.0f)) {
        names.push_back(c->GetObject().name);
    }
    // Comparing vectors checks the order too. Zone is in the list because a query without a
    // trigger argument counts triggers here.
    EXPECT_EQ(names, (std::vector<std::string>{"Reaching", "Inside", "Corner", "Zone"}));
    // Ignoring triggers drops Zone alone, leaving three of the four.
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 16.0f, LayerMask::All(), QueryTriggers::Ignore).size(), 3u);
    EXPECT_TRUE(physics.OverlapSphere({0, 0, 0}, 16.0f, LayerMask::Only(3)).empty());
}

// Wing has no body of its own and rides on Ship's, yet the result lists colliders, not bodies: the
// two must not be merged into one entry.
TEST_F(Queries, OverlapCountsEachColliderOfABody) {
    Object& ship = Make("Ship", {0, 0, 0});
    AddBody(ship);
    AddSphere(ship);
    Object& wing = Make("Wing", {1, 0, 0}, &ship);
    AddBox(wing);
    EXPECT_EQ(physics.OverlapSphere({0.5f, 0, 0}, 1.0f).size(), 2u);
}

// The two flags tell a collider that moved (true, false) from one that grew or was joined by
// another (true, true), one left in place (false, true) and one that is gone (false, false).
struct ChangeCase {
    const char* name;
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
    // does something to the collider "Goal" (built at (20, 0, 0)) in the frame of the query
    std::function<void(Object& goal)> change;
    // Expected both of a small sphere at the origin and of a ray falling through it, so the two
    // kinds of query must agree.
    bool foundAtOrigin;
    bool foundWhereItWas;
};

class SameFrame : public PhysicsScene, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SameFrame, QueriesSeeWhatCodeJustDid) {
    const ChangeCase& c = GetParam();
    // The holder stands at the origin, so Goal's offset from it is 20; moving the holder to x =
    // -20 brings Goal to 0 without touching Goal's own transform.
    Object& holder = Make("Holder", {0, 0, 0});
    Object& goal = Make("Goal", {20, 0, 0}, &holder);
    AddSphere(goal);
    // Brings Goal into the physics world at its old place first. Without this frame the change
    // would be part of the first sync and would not show that later ones are noticed.
    world.Frame();
    c.change(goal);
    EXPECT_EQ(!physics.OverlapSphere({0, 0, 0}, 0.1f).empty(), c.foundAtOrigin);
    EXPECT_EQ(physics.Raycast({0, 5, 0}, Vector3::Down()).has_value(), c.foundAtOrigin);
    EXPECT_EQ(!physics.OverlapSphere({20, 0, 0}, 0.1f).empty(), c.foundWhereItWas);
}

// In Grown the sphere of radius 20.5 around x = 20 covers the origin. The ray's start (0, 5, 0) is
// sqrt(425) = 20.6 from its centre, just outside, so the ray still strikes it, at y = 4.5; a
// slightly larger radius would contain the start and the ray would ignore the sphere.
INSTANTIATE_TEST_SUITE_P(
    Changes, SameFrame,
    ::testing::Values(ChangeCase{"Moved",
                                 [](Object& g) {
                                     g.GetTransform().SetPosition({0, 0, 0});
                                 },
                                 true, false},
                      ChangeCase{"ParentMoved",
                                 [](Object& g) {
                                     g.Parent()->GetTransform().SetPosition({-20, 0, 0});
                                 },
                                 true, false},
                      ChangeCase{"Grown", [](Object& g) { g.GetComponent<SphereCollider>()->radius = 20.5f; },
                                 true, true},
                      ChangeCase{"SpunInPlace",
                                 [](Object& g) {
                                     // A turned sphere fills the same space, so the queries must
                                     // answer as before.
                                     g.GetTransform().Rotate({30, 75, 0});
                                 },
                                 false, true},
                      ChangeCase{"Disabled", [](Object& g) { g.GetComponent<Collider>()->SetEnabled(false); },
                                 false, false},
                      ChangeCase{"Deactivated", [](Object& g) { g.SetActive(false); }, false, false},
                      ChangeCase{"PlacedAnew",
                                 [](Object& g) {
                                     // The copy stands at the origin while the original stays at x
                                     // = 20, hence both flags are true.
                                     Object& copy =
                                         g.GetScene().Instantiate(g, Vector3::Zero(), Quaternion::Identity());
                                     EXPECT_TRUE(copy.GetComponent<Collider>());
                                 },
                                 true, true},
                      ChangeCase{"MadeAnew",
                                 [](Object& g) {
                                     // No position is set, so the new box is expected at the
                                     // origin. It checks that a collider made after the last frame
                                     // is found, beside the untouched Goal.
                                     Object& star = g.GetScene().CreateObject("Star");
                                     star.AddComponent<BoxCollider>();
                                 },
                                 true, true},
                      ChangeCase{"MadeABodyAndTeleported",
                                 [](Object& g) {
                                     // The body is added before the move, so the queries have to
                                     // follow a collider that became part of a body and was moved
                                     // within one frame.
                                     g.AddComponent<Rigidbody>().useGravity = false;
                                     g.GetTransform().SetPosition({0, 0, 0});
                                 },
                                 true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Turning a still box changes the bounds Bullet keeps for it; turning a sphere does not.
TEST_F(Queries, TurnedStillBoxIsFoundOutToItsCorners) {
    Object& crate = Make("Crate", {0, 0, 0});
    AddBox(crate);
    // Lets the box enter the world unturned, so that the rotation below has older bounds to
    // replace.
    world.Frame();
    // Unturned, the box ends at x = 0.5, short of the small sphere that begins at 0.67.
    EXPECT_TRUE(physics.OverlapSphere({0.68f, 0, 0}, 0.01f).empty());
    // At 45 degrees a corner points along x and reaches 0.5 * sqrt(2) = 0.707, past both 0.68 and
    // 0.69. With the old bounds the next two queries would miss it.
    crate.GetTransform().SetRotation(Quaternion::Euler(0, 45, 0));
    EXPECT_EQ(physics.OverlapSphere({0.68f, 0, 0}, 0.01f).size(), 1u);
    EXPECT_TRUE(physics.Raycast({0.69f, 5, 0}, Vector3::Down()).has_value());
    // This point was inside the unturned box. Now it lies 0.45 * sqrt(2) = 0.64 out towards a face
    // that is 0.5 away. It is still within the box's axis-aligned bounds, so an empty answer shows
    // that the shape itself is tested.
    EXPECT_TRUE(physics.OverlapSphere({0.45f, 0, 0.45f}, 0.01f).empty());
}

TEST_F(Queries, DisabledThenEnabledInOneFrameIsFoundAgain) {
    Object& goal = Make("Goal", {0, 0, 0});
    Collider& c = AddSphere(goal);
    world.Frame();
    c.SetEnabled(false);
    // The query between the two switches makes the removal visible, so the second query proves
    // that the collider came back and not merely that nothing had happened yet.
    EXPECT_TRUE(physics.OverlapSphere({0, 0, 0}, 0.1f).empty());
    c.SetEnabled(true);
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 0.1f).size(), 1u);
}

// Marker's layer differs from the ball's, so it is no part of the ball's body, but as a child
// object it must still travel along.
TEST_F(Queries, ColliderOnAnotherLayerIsCarriedWithItsBody) {
    Rigidbody& ball = Ball("Ball", {0, 0, 0});
    Object& marker = Make("Marker", {0, 2, 0}, &ball.GetObject());
    marker.layer = 5;
    AddBox(marker);
    ball.SetVelocity({10, 0, 0});
    world.Seconds(1.0);
    // Aims at wherever the ball has got to, so the test does not depend on its exact travel.
    // Marker is 1 wide, so it is hit only if it kept within 0.5 of the ball in x.
    const auto hit =
        physics.Raycast({ball.Position().x, 10, 0}, Vector3::Down(), kEndless, LayerMask::Only(5));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->GetObject().name, "Marker");
    // Marker sits 2 above the ball and is 1 high, which puts its top at 2.5.
    EXPECT_NEAR(hit->point.y, 2.5f, 1e-4f);
    EXPECT_EQ(hit->collider->AttachedRigidbody(), nullptr) << "not a part of the ball";
}

struct BoundsCase {
    const char* name;
    // The cases' lambdas spell out the Collider& return type; without it a lambda would deduce a
    // copy of the concrete collider, which cannot bind to this signature.
    std::function<Collider&(Object&)> build; // on an object at (1, 2, 3)
    Quaternion rotation;
    Vector3 scale;
    // The extent along the world's axes, after rotation and scale.
    Vector3 size;
};

class ColliderBounds : public PhysicsScene, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(ColliderBounds, HoldTheShapeAsTurnedAndScaled) {
    const BoundsCase& c = GetParam();
    Object& o = Make("Thing", {1, 2, 3});
    o.GetTransform().SetRotation(c.rotation);
    o.GetTransform().SetLocalScale(c.scale);
    // Measured straight after the collider is added, without a frame, so the bounds must come from
    // the transform and the collider's own fields.
    const Bounds bounds = c.build(o).WorldBounds();
    EXPECT_TRUE(Vector3::Distance(bounds.center, {1, 2, 3}) < 1e-5f);
    EXPECT_TRUE(Vector3::Distance(bounds.size, c.size) < 1e-5f)
        << bounds.size.x << " " << bounds.size.y << " " << bounds.size.z;
}

// The box's long side of 4 turns from x to y. The sphere, 1 across, takes the largest scale on
// every axis: 1 * 3 = 3.
INSTANTIATE_TEST_SUITE_P(Kinds, ColliderBounds,
                         ::testing::Values(BoundsCase{"BoxStoodUp",
                                                      [](Object& o) -> Collider& {
                                                          auto& box = o.AddComponent<BoxCollider>();
                                                          box.size = {4, 1, 1};
                                                          return box;
                                                      },
                                                      Quaternion::Euler(0, 0, 90),
                                                      Vector3::One(),
                                                      {1, 4, 1}},
                                           BoundsCase{"SphereTakesTheLargestScale",
                                                      [](Object& o) -> Collider& {
                                                          return o.AddComponent<SphereCollider>();
                                                      },
                                                      Quaternion::Identity(),
                                                      {1, 3, 2},
                                                      {3, 3, 3}},
                                           BoundsCase{"CapsuleTurnedAndStretched",
                                                      [](Object& o) -> Collider& {
                                                          auto& capsule = o.AddComponent<CapsuleCollider>();
                                                          // The capsule lies along its own x, where the scale
                                                          // is 2: 3 * 2 = 6 long. The turn of 90 degrees about
                                                          // y lays that length along world z, and the other
                                                          // two axes keep a width of 1.
                                                          capsule.direction = 0;
                                                          capsule.height = 3;
                                                          return capsule;
                                                      },
                                                      Quaternion::Euler(0, 90, 0),
                                                      {2, 1, 1},
                                                      {1, 1, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Queries, TemplatesAreNeverInTheWorldButCanBeMeasured) {
    Object& star = scene.CreateTemplate("Star");
    star.GetTransform().SetLocalScale({2, 3, 2});
    star.GetTransform().SetPosition({1, 0, 0});
    auto& box = star.AddComponent<BoxCollider>();
    box.size = {1, 2, 1};
    // Even a full frame must not bring the template into the world; the overlap below is centred
    // on it and would find it otherwise.
    world.Frame();
    EXPECT_TRUE(physics.OverlapSphere({1, 0, 0}, 1.0f).empty());
    const Bounds bounds = box.WorldBounds();
    EXPECT_EQ(bounds.center, Vector3(1, 0, 0));
    // Size times scale on each axis: 1 * 2, 2 * 3, 1 * 2.
    EXPECT_EQ(bounds.size, Vector3(2, 6, 2));
}
} // namespace
