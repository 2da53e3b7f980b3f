// Cube explosions from the shared debris pool, the push on nearby bodies, and the debris's own
// lifetime; the kill floor returns debris that falls into it.
#include <gtest/gtest.h>

#include "game/effects/DebrisPooler.h"
#include "game/effects/Explosion.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "support/TestWorld.h"

namespace {

// The scene built here holds a debris pool of a chosen size, an explosion, and two weightless
// bodies 2 and 20 units from it, one within the push and one beyond it. The fixture's tests call
// Build first, fire Explode by hand, and read the outcome from the pool and the bodies'
// velocities. Cubes appear within the Explode call, while velocities are read only after a frame.
// Debris ignores debris, so tightly packed cubes do not collide with each other. The kill floor
// test stands apart, with its own world and no pool.
std::string SceneWithPool(int poolSize) {
    return R"({
      "layers": {"9": "KillFloor", "12": "Debris"},
      "ignoreLayerCollisions": [["Debris", "Debris"]],
      "templates": [{"name": "Cube", "active": false, "layer": "Debris", "scale": [0.2, 0.2, 0.2],
                     "components": [{"type": "MeshFilter", "mesh": "cube"}, {"type": "MeshRenderer"},
                                    {"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 0.05, "useGravity": false},
                                    {"type": "Debris"}]}],
      "objects": [
        {"name": "Pool", "components": [{"type": "DebrisPooler", "objectToPool": "@Cube", "amountToPool": )" +
           std::to_string(poolSize) + R"(}], "children": [{"name": "DebrisBits"}]},
        {"name": "Bang", "position": [0, 5, 0], "components": [{"type": "Explosion"}]},
        {"name": "Crate", "position": [2, 5, 0], "components": [{"type": "BoxCollider"},
                                                               {"type": "Rigidbody", "useGravity": false}]},
        {"name": "Far", "position": [20, 5, 0], "components": [{"type": "BoxCollider"},
                                                               {"type": "Rigidbody", "useGravity": false}]}
      ]})";
}

// An empty reference counts as inactive, since the check before the access stops there.
int ActiveDebris(const DebrisPooler& pool) {
    int active = 0;
    for (const Ref<Object>& cube : pool.PooledObjects()) {
        active += cube && cube->ActiveInHierarchy();
    }
    return active;
}

class Explosions : public ::testing::Test {
protected:
    // Both pointers stay null until this has run, and they point into the world, so they are good
    // only while its objects live.
    void Build(int poolSize) {
        world.Load(SceneWithPool(poolSize));
        world.Frame(); // the pool fills at its start
        pool = &world.Get<DebrisPooler>("Pool");
        bang = &world.Get<Explosion>("Bang");
    }
    TestWorld world;
    DebrisPooler* pool = nullptr;
    Explosion* bang = nullptr;
};

TEST_F(Explosions, ABurstFillsTheGridInOrderAndColoursItsCubes) {
    Build(500);
    ASSERT_EQ(pool->PooledObjects().size(), 500u);
    EXPECT_EQ(ActiveDebris(*pool), 0);
    const Color red(0.8f, 0.25f, 0.0f, 1.0f / 255.0f);
    bang->Explode(red);
    // 125 is a full grid of 5 × 5 × 5, and the pool of 500 is large enough not to limit it.
    EXPECT_EQ(ActiveDebris(*pool), 125);
    const Object& first = *pool->PooledObjects()[0];
    const Object& second = *pool->PooledObjects()[1];
    // The grid is centred on the explosion at (0, 5, 0): five cells of 0.2 span 1.0, so the first
    // cube sits 0.5 below the centre on each axis, at y = 4.5. The next one is a cell further
    // along z, at -0.5 + 0.2 = -0.3.
    EXPECT_NEAR(first.GetTransform().Position().x, -0.5f, 1e-5f);
    EXPECT_NEAR(first.GetTransform().Position().y, 4.5f, 1e-5f);
    EXPECT_NEAR(second.GetTransform().Position().z, -0.3f, 1e-5f) << "z is the innermost loop";
    EXPECT_EQ(first.GetComponent<MeshRenderer>()->material.GetColor("_Color"), red);
}

TEST_F(Explosions, AnExhaustedPoolLeavesTheRestOfTheCellsEmpty) {
    Build(100);
    bang->Explode(Color::White());
    // The grid wants 125 cubes, so 25 cells go without. No time passes before the second burst, so
    // no cube has come back by then.
    EXPECT_EQ(ActiveDebris(*pool), 100);
    bang->Explode(Color::White());
    EXPECT_EQ(ActiveDebris(*pool), 100) << "the second burst finds nothing left";
}

TEST_F(Explosions, ThePushScattersNearbyBodiesOnlyWithinTheRadius) {
    Build(200);
    bang->Explode(Color::White());
    world.Frame();
    EXPECT_GT(world.Get<Rigidbody>("Crate").Velocity().x, 0.0f) << "pushed away from the centre";
    // Neither gravity nor a contact moves this body, so even exact zero can be expected when the
    // push does not reach it.
    EXPECT_EQ(world.Get<Rigidbody>("Far").Velocity(), Vector3::Zero());
    const Object& cube = *pool->PooledObjects()[0];
    EXPECT_GT(cube.GetComponent<Rigidbody>()->Velocity().Magnitude(), 0.0f)
        << "the push sees the cubes just placed";
}

TEST_F(Explosions, WithDebrisSwitchedOffOnlyThePushHappens) {
    Build(200);
    // The switch sits on the pool, not on the explosion. The pool still holds 200 cubes, so a
    // count of zero is not due to exhaustion.
    pool->playerSaysYehaw = false;
    bang->Explode(Color::White());
    EXPECT_EQ(ActiveDebris(*pool), 0);
    world.Frame();
    EXPECT_GT(world.Get<Rigidbody>("Crate").Velocity().x, 0.0f);
}

TEST_F(Explosions, NoCubesForAGridOfZeroOrLess) {
    Build(200);
    // The negative count matters as well as zero: neither may place a cube or take one from the
    // pool.
    for (const int n : {0, -2}) {
        bang->cubesInRow = n;
        bang->Explode(Color::White());
        EXPECT_EQ(ActiveDebris(*pool), 0) << n;
    }
}

TEST_F(Explosions, DebrisSwitchesItselfOffBetweenThreeAndTwentySeconds) {
    Build(200);
    // The scripted values are handed out in order, one lifetime for each cube placed, which fixes
    // both ends of the range.
    world.engine.GetRandom().Script({3.0, 20.0});
    // One cube for each burst keeps the draws in step with the pool's order: cube 0 gets 3 s and
    // cube 1 gets 20 s.
    bang->cubesInRow = 1;
    bang->Explode(Color::White()); // draws 3.0
    bang->Explode(Color::White()); // a second cube, draws 20.0
    const Object& early = *pool->PooledObjects()[0];
    const Object& late = *pool->PooledObjects()[1];
    // A frame is a thirtieth of a second, so 89 frames end at about 2.97 s and the next one
    // reaches 3 s.
    world.Frames(89);
    EXPECT_TRUE(early.ActiveInHierarchy());
    world.Frame();
    EXPECT_FALSE(early.ActiveInHierarchy()) << "back in the pool after 3 s";
    EXPECT_TRUE(late.ActiveInHierarchy());
    // 3 s have passed already, so 17 more reach the second cube's 20 s.
    world.Seconds(17);
    EXPECT_FALSE(late.ActiveInHierarchy());
    bang->Explode(Color::White());
    EXPECT_TRUE(early.ActiveInHierarchy()) << "a returned cube is the first one reused";
}

TEST(KillFloor, SwitchesOffRecyclableObjectsThatFallIn) {
    TestWorld world;
    world.Load(R"({
      "layers": {"9": "KillFloor", "12": "Debris"},
      "objects": [
        {"name": "Floor", "tag": "KillFloor", "layer": "KillFloor", "position": [0, -5, 0],
         "components": [{"type": "BoxCollider", "isTrigger": true, "size": [50, 2, 50]}, {"type": "KillFloor"}]},
        {"name": "Bit", "layer": "Debris", "position": [0, -2, 0],
         "components": [{"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}, {"type": "Rigidbody"}]},
        {"name": "Rock", "position": [3, -2, 0],
         "components": [{"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}, {"type": "Rigidbody"}]}
      ]})");
    // These references turn empty if their object is destroyed, which lets the check below tell
    // switching off from destroying.
    const Ref<Object> bit(world.Get("Bit"));
    const Ref<Object> rock(world.Get("Rock"));
    // Both boxes start with their undersides at -2.1, and the trigger's top is at -5 + 1 = -4, so
    // they have 1.9 units to fall. Both land inside its 50-unit width, so only the layer sets them
    // apart.
    world.Seconds(2);
    ASSERT_TRUE(bit && rock);
    EXPECT_FALSE(bit->ActiveInHierarchy()) << "deactivated, not destroyed";
    EXPECT_TRUE(rock->ActiveInHierarchy()) << "other layers are left alone";
}
} // namespace
