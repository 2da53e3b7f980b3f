// What code changes while the world runs — a collider's shape, a layer, a pose anywhere in the
// hierarchy, a push — reaches the simulation by the next query or step, however long what changed
// had stood still before, and whatever else moved at the same time.
#include <algorithm>
#include <functional>
#include <memory>

#include "PhysicsScene.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace {

// Compares addresses, so other colliders that happen to overlap the probe neither help nor spoil
// the answer. The probe is a sphere of radius 0.1, which means a shape has to reach within 0.1 of
// the point to count.
bool Finds(Physics& physics, const Vector3& at, const Collider& collider, int layer, QueryTriggers triggers) {
    // The mask lets through a single layer, which is what makes a change of layer visible: the
    // same box at the same place is found or not by the layer asked for.
    const std::vector<Collider*> found = physics.OverlapSphere(at, 0.1f, LayerMask::Only(layer), triggers);
    return std::find(found.begin(), found.end(), &collider) != found.end();
}

// One field written on a collider long in the world; the probe finds it only once the write has
// reached the simulation.
struct WriteCase {
    // Also becomes the last part of the test's name, where GoogleTest takes only letters, digits
    // and underscores and wants no two cases alike.
    const char* name;
    // GoogleTest finds this by argument lookup and prints the name when a case fails; without it
    // the struct would be shown as raw bytes.
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
    std::function<Collider&(PhysicsScene&)> build; // at the origin, on layer 0
    std::function<void(Collider&)> write;
    // Has to lie outside the collider, or be closed to it by layer or trigger rule, before the
    // write, and inside it afterwards.
    Vector3 probe;
    int layer = 0; // the layer the probe asks for
    QueryTriggers triggers = QueryTriggers::Collide;
};

class WrittenInPlay : public PhysicsScene, public ::testing::WithParamInterface<WriteCase> {};

// Builds the collider, lets the world settle, checks that the probe misses, writes the one field,
// then probes twice: straight away, and again after a step. The first probe shows that a query
// alone picks the write up, the second that stepping does not bring the old value back.
TEST_P(WrittenInPlay, IsSeenByTheNextQueryAndStep) {
    const WriteCase& c = GetParam();
    Collider& collider = c.build(*this);
    Ball("Other", {-5, 0, 0}).SetVelocity({0, 0, 1}); // something else moves all along
    Steps(3);
    // Stops the case here if the probe already hits, since the two checks after the write would
    // then prove nothing.
    ASSERT_FALSE(Finds(physics, c.probe, collider, c.layer, c.triggers)) << "found before the write";
    Steps(2); // synced, and nothing written since
    c.write(collider);
    // No step lies between the write and this query, so the query itself has to bring the
    // simulation up to date.
    EXPECT_TRUE(Finds(physics, c.probe, collider, c.layer, c.triggers)) << "by the next query";
    Step();
    EXPECT_TRUE(Finds(physics, c.probe, collider, c.layer, c.triggers)) << "after the next step";
}

// The cast to a reference throws std::bad_cast if a case pairs a write with the wrong kind of
// collider, so the mistake fails that test instead of writing into some other type.
template <class T> T& As(Collider& c) {
    return dynamic_cast<T&>(c);
}

Collider& StillBox(PhysicsScene& s) {
    return s.AddBox(s.Make("Box", {0, 0, 0}));
}
// The box is there before the body is, so adding the body has to take in a collider that already
// exists. The next builder does it in the other order.
Collider& BoxOnABody(PhysicsScene& s) {
    Object& o = s.Make("Body", {0, 0, 0});
    BoxCollider& box = s.AddBox(o);
    s.AddBody(o);
    return box;
}
Collider& BoxOnAChildOfABody(PhysicsScene& s) {
    Object& o = s.Make("Body", {0, 0, 0});
    s.AddBody(o);
    // The collider sits on the child while the body is on the parent, so its shape belongs to a
    // body found further up the hierarchy.
    return s.AddBox(s.Make("Plate", {0, 0, 0}, &o));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WrittenInPlay,
    ::testing::Values(
        WriteCase{"BoxSize",
                  StillBox,
                  [](Collider& c) {
                      // Six wide about the origin reaches from x = -3 to 3, so the probe at 2.5 is
                      // now well inside.
                      As<BoxCollider>(c).size = {6, 1, 1};
                  },
                  {2.5f, 0, 0}},
        WriteCase{"BoxCentre",
                  StillBox,
                  [](Collider& c) {
                      // Shifts the shape within its object. The transform stays at the origin, so
                      // watching for moved transforms alone would not notice this.
                      c.center = {3, 0, 0};
                  },
                  {3, 0, 0}},
        WriteCase{"SphereRadius",
                  [](PhysicsScene& s) -> Collider& {
                      // The written return type matters: a lambda without one would drop the
                      // reference and return a copy, and the collider handed to the test would not
                      // be the one in the scene.
                      return s.AddSphere(s.Make("Sphere", {0, 0, 0}));
                  },
                  [](Collider& c) { As<SphereCollider>(c).radius = 2.0f; },
                  {1.5f, 0, 0}},
        WriteCase{"CapsuleHeight",
                  [](PhysicsScene& s) -> Collider& {
                      return s.Make("Capsule", {0, 0, 0}).AddComponent<CapsuleCollider>();
                  },
                  [](Collider& c) { As<CapsuleCollider>(c).height = 6.0f; },
                  {0, 2.5f, 0}},
        WriteCase{"CapsuleDirection",
                  [](PhysicsScene& s) -> Collider& {
                      return s.Make("Capsule", {0, 0, 0}).AddComponent<CapsuleCollider>();
                  },
                  [](Collider& c) { As<CapsuleCollider>(c).direction = 0; },
                  {0.9f, 0, 0}},
        WriteCase{"TriggerTurnedSolid",
                  [](PhysicsScene& s) -> Collider& {
                      // The box covers the probe from the start, but as a trigger it is passed
                      // over by a query that ignores triggers. Only the flag changes, not the
                      // shape or the place.
                      return s.AddBox(s.Make("Zone", {0, 0, 0}), {1, 1, 1}, true);
                  },
                  [](Collider& c) { c.isTrigger = false; },
                  {0, 0, 0},
                  0,
                  QueryTriggers::Ignore},
        WriteCase{"SizeOfABodysBox",
                  BoxOnABody,
                  [](Collider& c) {
                      // The same write as for the still box, but here the shape is part of a body.
                      As<BoxCollider>(c).size = {6, 1, 1};
                  },
                  {2.5f, 0, 0}},
        WriteCase{"CentreOfABoxBelowABody",
                  BoxOnAChildOfABody,
                  [](Collider& c) {
                      // The offset is in the child's space. With child and body both unturned at
                      // the origin, it puts the box at (3, 0, 0) in the world.
                      c.center = {3, 0, 0};
                  },
                  {3, 0, 0}},
        WriteCase{"LayerOfAStillBox", StillBox, [](Collider& c) { c.GetObject().layer = 3; }, {0, 0, 0}, 3},
        WriteCase{"LayerOfABody", BoxOnABody, [](Collider& c) { c.GetObject().layer = 3; }, {0, 0, 0}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

using Moves = PhysicsScene;

// Moves a plain object each late tick, after the frame's physics, and is gone with it at the end
// of the frame that it is told to go in.
class Restless : public Behaviour {
public:
    bool go = false;

protected:
    void LateTick() override {
        // World space keeps the step along x whatever way the object is turned.
        GetTransform().Translate({0.1f, 0, 0}, Space::World);
        if (go) {
            // Comes after the move, so the object goes while its last move has not yet been seen
            // by a physics step.
            GetScene().Destroy(GetObject());
        }
    }
};

TEST_F(Moves, MoreObjectsMovedAtOnceThanTheWorldKeepsTrackOfAreAllSeen) {
    std::vector<Object*> plain;
    for (int i = 0; i < 9000; ++i) {
        plain.push_back(&Make("Plain", {0, 0, 0}));
    }
    // Made after the 9000 plain objects and moved after them too, so its move is the last of a
    // long row: one dropped for lack of room would most likely be this.
    Collider& box = AddBox(Make("Box", {0, 0, 0}));
    Steps(2);
    for (Object* o : plain) {
        o->GetTransform().SetPosition({1, 0, 0});
    }
    box.GetTransform().SetPosition({0, 0, 7});
    // Asked with no step in between, so the query has to cope with all 9001 moves itself.
    EXPECT_TRUE(Finds(physics, {0, 0, 7}, box, 0, QueryTriggers::Collide));
}

TEST_F(Moves, AColliderBelowAMovedHolderMovesWithIt) {
    Object& holder = Make("Holder", {0, 0, 0});
    Object& middle = Make("Middle", {0, 0, 0}, &holder);
    Collider& box = AddBox(Make("Box", {0, 1, 0}, &middle));
    Rigidbody& rider = AddBody(Make("Rider", {0, 3, 0}, &middle));
    // Gives the rider a shape, as a body alone could not be found by an overlap query.
    AddSphere(rider.GetObject());
    Steps(3);
    // Only the top of the hierarchy is written. The box and the rider, two levels below, keep
    // their local poses and shift by 5 along x in the world.
    holder.GetTransform().SetPosition({5, 0, 0});
    EXPECT_TRUE(Finds(physics, {5, 1, 0}, box, 0, QueryTriggers::Collide));
    Step();
    EXPECT_TRUE(Finds(physics, {5, 1, 0}, box, 0, QueryTriggers::Collide));
    // The rider is a simulated body, so the step has to take over the pose it got from its holder.
    // Had the old simulated pose won, the rider would be back at (0, 3, 0).
    EXPECT_TRUE(Finds(physics, {5, 3, 0}, *rider.GetComponent<Collider>(), 0, QueryTriggers::Collide));
}

TEST_F(Moves, AColliderMovedUnderAnotherBodyBecomesPartOfIt) {
    Rigidbody& first = AddBody(Make("First", {0, 0, 0}));
    AddSphere(first.GetObject());
    Rigidbody& second = AddBody(Make("Second", {10, 0, 0}));
    AddSphere(second.GetObject());
    Object& plate = Make("Plate", {0, 2, 0}, &first.GetObject());
    Collider& box = AddBox(plate);
    Steps(3);
    plate.SetParent(&second.GetObject(), false); // (0, 2, 0) under the second: (10, 2, 0)
    // At 5 units a second, ten steps of 0.02 s carry the second body 1 unit along z, which is
    // where the probe for the plate, (10, 2, 1), comes from.
    second.SetVelocity({0, 0, 5});
    Steps(10);
    EXPECT_EQ(box.AttachedRigidbody(), &second);
    EXPECT_TRUE(Finds(physics, {10, 2, 1}, box, 0, QueryTriggers::Collide)) << "it flew with the second";
    // Looks where the plate was under the first body. A shape left in that body would still answer
    // here.
    EXPECT_TRUE(physics.OverlapSphere({0, 2, 0}, 0.1f).empty()) << "nothing left behind";
}

TEST_F(Moves, AnObjectGoneAfterItMovedLeavesTheOthersSeen) {
    Object& gone = Make("Gone", {0, 0, 0});
    Restless& restless = gone.AddComponent<Restless>();
    AddBox(gone);
    Collider& box = AddBox(Make("Box", {0, 0, 0}));
    box.GetObject().AddComponent<Restless>();
    world.Frames(3);
    // In the coming frame this object moves once more and is destroyed, while the box beside it
    // goes on moving. The reference must not be used after that frame, as the component goes with
    // its object.
    restless.go = true;
    world.Frames(2);
    // Read from the transform, not worked out from the number of frames, so the check does not
    // depend on how many late ticks have run.
    const float x = box.GetTransform().Position().x;
    EXPECT_TRUE(Finds(physics, {x, 0, 0}, box, 0, QueryTriggers::Collide));
}

TEST_F(Moves, EachOfTwoWorldsSeesItsOwnMoves) {
    TestWorld otherWorld;
    Object& otherObject = otherWorld.GetScene().CreateObject("Box");
    auto& otherBox = otherObject.AddComponent<BoxCollider>();
    Collider& box = AddBox(Make("Box", {0, 0, 0}));
    Steps(2);
    // Settles the second world as well, so that the moves below are the only news in either of
    // them.
    otherWorld.engine.StepPhysics();
    box.GetTransform().SetPosition({0, 0, 7});
    otherWorld.engine.StepPhysics(); // the other world syncs first
    // The other world has stepped between this move and this query. Had it used up or cleared the
    // move as if it were its own, the box would still be found at the origin.
    EXPECT_TRUE(Finds(physics, {0, 0, 7}, box, 0, QueryTriggers::Collide));
    // The same the other way round: the other world's object moves, and this world steps before
    // the other is asked.
    otherObject.GetTransform().SetPosition({0, 0, -7});
    Step();
    EXPECT_TRUE(Finds(otherWorld.engine.GetPhysics(), {0, 0, -7}, otherBox, 0, QueryTriggers::Collide));
}

TEST_F(Moves, APushAndAMoveBetweenTwoStepsBothArrive) {
    Rigidbody& pushed = Ball("Pushed", {0, 0, 0});
    Rigidbody& moved = Ball("Moved", {5, 0, 0});
    Rigidbody& still = Ball("Still", {-5, 0, 0});
    Steps(3);
    // The bodies have stood still for three steps, so the push also has to reach a body that was
    // at rest.
    pushed.AddForce({10, 0, 0});
    moved.GetTransform().SetPosition({5, 0, 9});
    Step();
    // Force times step over mass: 10 * 0.02 / 1 = 0.2 units a second.
    EXPECT_FLOAT_EQ(pushed.Velocity().x, 10 * 0.02f);
    EXPECT_EQ(moved.Position(), Vector3(5, 0, 9));
    // Being placed 9 units away is a jump, not a motion, so it must not leave a speed behind.
    EXPECT_EQ(moved.Velocity(), Vector3::Zero());
    EXPECT_EQ(still.Velocity(), Vector3::Zero());
    // Nothing is pushed before this step. A force kept from the last one would raise the speed
    // from 0.2 to 0.4.
    Step();
    EXPECT_FLOAT_EQ(pushed.Velocity().x, 10 * 0.02f) << "pushed once only";
}

} // namespace

namespace {

// After each step a flying body's pose goes back to its transform. Whatever code does with the
// transform next, it must come out as it would had the pose been copied in at once: the twin
// world reads the pose right after every step before doing the same.
struct AfterStepCase {
    const char* name;
    friend void PrintTo(const AfterStepCase& c, std::ostream* os) { *os << c.name; }
    // does something to the flyer (with a plain child "Tip" one unit above it) and returns what
    // it reads
    std::function<std::vector<float>(Object& flyer, Object& tip)> act;
};

// Flattens to one list, all vectors first and then all quaternions, so that cases reading quite
// different things can be compared and printed in the same way.
std::vector<float> Floats(std::initializer_list<Vector3> vectors,
                          std::initializer_list<Quaternion> turns = {}) {
    std::vector<float> out;
    for (const Vector3& v : vectors) {
        out.insert(out.end(), {v.x, v.y, v.z});
    }
    for (const Quaternion& q : turns) {
        out.insert(out.end(), {q.x, q.y, q.z, q.w});
    }
    return out;
}

std::vector<float> LocalPose(const Transform& t) {
    return Floats({t.LocalPosition(), t.LocalScale()}, {t.LocalRotation()});
}

class AfterTheStep : public ::testing::TestWithParam<AfterStepCase> {};

TEST_P(AfterTheStep, CodeSeesTheStepsPose) {
    // A fixture made by hand, so that one test can hold two worlds. GoogleTest does not call SetUp
    // or TearDown on such objects, so the scene has to be ready from its constructors.
    struct Flight : PhysicsScene {
        // Pure virtual in ::testing::Test; without a body here Flight could not be created.
        void TestBody() override {}
        Object* flyer = nullptr;
        Object* tip = nullptr;
        Flight() {
            Object& holder = Make("Holder", {0, 0, 0});
            flyer = &Make("Flyer", {0, 0, 0}, &holder); // unmoved, unturned: as its holder
            AddSphere(*flyer);
            Rigidbody& rb = AddBody(*flyer);
            // Neither this speed nor the spin below has a zero part, so position and rotation
            // change in every component and a stale pose shows.
            rb.SetVelocity({3, 1, -2});
            rb.SetAngularVelocity({1, 2, 3});
            tip = &Make("Tip", {0, 2, 0}, flyer);
            Ball("Other", {20, 0, 0}).SetVelocity({0, 0, 1});
        }
    };
    Flight read;
    Flight twin;
    for (int step = 0; step < 6; ++step) {
        read.Step();
        twin.Step();
        // The result is thrown away on purpose: the reading itself is what sets the twin apart
        // from the other world.
        LocalPose(twin.flyer->GetTransform()); // read at once
        // Compared exactly, with no tolerance: both worlds run the same steps, so any difference
        // comes from when the pose was read. What the case writes stays in place, so later rounds
        // start from it.
        EXPECT_EQ(GetParam().act(*read.flyer, *read.tip), GetParam().act(*twin.flyer, *twin.tip))
            << "after step " << step;
    }
    // Catches a case whose returned value agreed while the rest of the pose had drifted, such as
    // one that reads only Forward.
    EXPECT_EQ(LocalPose(read.flyer->GetTransform()), LocalPose(twin.flyer->GetTransform()));
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, AfterTheStep,
    ::testing::Values(
        AfterStepCase{"LocalPose", [](Object& f, Object&) { return LocalPose(f.GetTransform()); }},
        AfterStepCase{"Position", [](Object& f, Object&) { return Floats({f.GetTransform().Position()}); }},
        AfterStepCase{"Rotation",
                      [](Object& f, Object&) { return Floats({}, {f.GetTransform().Rotation()}); }},
        AfterStepCase{"Forward", [](Object& f, Object&) { return Floats({f.GetTransform().Forward()}); }},
        AfterStepCase{"EulerAngles",
                      [](Object& f, Object&) { return Floats({f.GetTransform().EulerAngles()}); }},
        AfterStepCase{"TransformPoint",
                      [](Object& f, Object&) {
                          return Floats({f.GetTransform().TransformPoint({1, 2, 3})});
                      }},
        AfterStepCase{"InverseTransformPoint",
                      [](Object& f, Object&) {
                          return Floats({f.GetTransform().InverseTransformPoint({1, 2, 3})});
                      }},
        AfterStepCase{"AChildsWorldPose",
                      [](Object&, Object& tip) { return Floats({tip.GetTransform().Position()}); }},
        AfterStepCase{"NewLocalPosition",
                      [](Object& f, Object&) {
                          // Replaces the position alone. The rotation in the returned pose still
                          // has to be the one from the step.
                          f.GetTransform().SetLocalPosition({1, 2, 3});
                          return LocalPose(f.GetTransform());
                      }},
        AfterStepCase{"NewLocalRotation",
                      [](Object& f, Object&) {
                          // The reverse of the case above: the position has to survive from the
                          // step.
                          f.GetTransform().SetLocalRotation(Quaternion::Euler(10, 20, 30));
                          return LocalPose(f.GetTransform());
                      }},
        AfterStepCase{"NewScale",
                      [](Object& f, Object&) {
                          f.GetTransform().SetLocalScale({1, 1, 1});
                          return LocalPose(f.GetTransform());
                      }},
        AfterStepCase{"TurnedOnItsOwnAxes",
                      [](Object& f, Object&) {
                          // Turns from the present rotation, so starting from the one before the
                          // step would give another result.
                          f.GetTransform().Rotate({0, 30, 0});
                          return LocalPose(f.GetTransform());
                      }},
        AfterStepCase{"MovedAlongItsOwnAxes",
                      [](Object& f, Object&) {
                          // Needs both parts of the step's pose: the rotation gives the direction
                          // and the position the start.
                          f.GetTransform().Translate({0, 0, 1});
                          return LocalPose(f.GetTransform());
                      }},
        AfterStepCase{"ItsBodySwitchedOffAndOn",
                      [](Object& f, Object&) {
                          Rigidbody& rb = *f.GetComponent<Rigidbody>();
                          rb.SetEnabled(false);
                          // Read while the body is off, when the pose of its last step must
                          // already be in the transform or still get there.
                          std::vector<float> out = LocalPose(f.GetTransform());
                          rb.SetEnabled(true);
                          return out;
                      }},
        AfterStepCase{"MovedToAnotherHolder",
                      [](Object& f, Object&) {
                          // Takes the flyer out of its holder in the first round. In later rounds
                          // it has no parent any more, and the call repeats on a root object.
                          f.SetParent(nullptr);
                          return LocalPose(f.GetTransform());
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
