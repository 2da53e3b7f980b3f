// Contacts: trigger entries (once per entry, never for what is off, kinematic bodies and static
// triggers), collision entries with their points, the pair rules, stable order, and handlers
// that destroy or disable what they were told about.
#include <functional>

#include "PhysicsScene.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace {
using Strings = std::vector<std::string>;
using Contacts = PhysicsScene;

class TriggerScene : public PhysicsScene {
public:
    // A static trigger box, 2 wide, at the origin.
    Object& Trigger(const Vector3& at = {0, 0, 0}) {
        Object& o = Make("Trigger", at);
        // The last argument makes it a trigger. Two wide about its object, it covers x from -1 to
        // 1 when placed at the origin.
        AddBox(o, {2, 2, 2}, true);
        o.AddComponent<ContactLog>();
        return o;
    }
    // Returns a copy, so a list taken earlier does not grow with later contacts.
    Strings Entries(Object& o) { return ContactsOf(o).entries; }
};

struct MoverCase {
    const char* name;
    friend void PrintTo(const MoverCase& c, std::ostream* os) { *os << c.name; }
    // builds the ball and the trigger so that they come to overlap
    std::function<void(TriggerScene&, Rigidbody& ball)> arrange;
};

class MoversEnterStaticTriggers : public TriggerScene, public ::testing::WithParamInterface<MoverCase> {};

// The ball waits at x = -5, clear of the trigger, until the case brings the two together.
// Comparing whole lists checks three things at once: that each side heard, whom it heard of, and
// that it heard only once.
TEST_P(MoversEnterStaticTriggers, OnceAndBothSidesHearIt) {
    Rigidbody& ball = Ball("Ball", {-5, 0, 0});
    Object& trigger = Trigger();
    GetParam().arrange(*this, ball);
    world.Seconds(0.5);
    EXPECT_EQ(Entries(trigger), Strings{"trigger:Ball"});
    EXPECT_EQ(Entries(ball.GetObject()), Strings{"trigger:Trigger"});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MoversEnterStaticTriggers,
    ::testing::Values(MoverCase{"MovingBody",
                                [](TriggerScene&, Rigidbody& ball) {
                                    // Half a second at 12 units a second takes the centre from -5
                                    // to 1. The ball, of radius 0.5, first touches at -1.5 and
                                    // still overlaps when the lists are read.
                                    ball.SetVelocity({12, 0, 0});
                                }},
                      MoverCase{"KinematicTeleported",
                                [](TriggerScene&, Rigidbody& ball) {
                                    ball.isKinematic = true;
                                    // Puts the centre inside the trigger without passing its edge,
                                    // so the entry has to come from the overlap alone.
                                    ball.GetTransform().SetPosition({0.5f, 0, 0});
                                }},
                      MoverCase{"KinematicTriggerTeleported",
                                [](TriggerScene&, Rigidbody& ball) {
                                    // a teleport: a kinematic body whose own collider is a trigger
                                    ball.isKinematic = true;
                                    // Now both sides are triggers, and each still has to hear of
                                    // the other.
                                    ball.GetComponent<Collider>()->isTrigger = true;
                                    ball.GetTransform().SetPosition({0.5f, 0, 0});
                                }},
                      MoverCase{"TriggerMovedOntoResting",
                                [](TriggerScene& s, Rigidbody& ball) {
                                    ball.isKinematic = true;
                                    // One frame with the two apart, so that the trigger is already
                                    // standing in the simulation when it is moved.
                                    s.world.Frame();
                                    // Here the side without a body comes to the one that rests:
                                    // the trigger now covers x from -6 to -4 and y from -0.5 to
                                    // 1.5, with the ball's centre inside.
                                    s.world.Get("Trigger").GetTransform().SetPosition({-5, 0.5f, 0});
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerScene, EntersAgainOnlyAfterLeavingAndComingBack) {
    Rigidbody& ball = Ball("Ball", {-5, 0, 0});
    Object& trigger = Trigger();
    ball.SetVelocity({4, 0, 0});
    world.Seconds(1.5); // in at about 1 s, inside for 0.75 s
    EXPECT_EQ(Entries(trigger).size(), 1u);
    world.Seconds(1.0); // out at about 1.75 s
    EXPECT_EQ(Entries(trigger).size(), 1u) << "no entry while inside, none for leaving";
    // After 2.5 s at 4 units a second the ball is at about x = 5. A second of flying back brings
    // it to about 1, inside the trigger once more.
    ball.SetVelocity({-4, 0, 0});
    world.Seconds(1.0);
    EXPECT_EQ(Entries(trigger), (Strings{"trigger:Ball", "trigger:Ball"}));
}

struct SwitchCase {
    const char* name;
    friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(Rigidbody& ball, bool on)> set;
};

class SwitchedOff : public TriggerScene, public ::testing::WithParamInterface<SwitchCase> {};

// Goes through three states: moved inside while off, which gives no entry; switched on while lying
// there, which gives the first; and off and on again, which gives the second.
TEST_P(SwitchedOff, NeverEntersAndEntersAgainWhenSwitchedBackOnInside) {
    const SwitchCase& c = GetParam();
    Rigidbody& ball = Ball("Ball", {-5, 0, 0});
    // A kinematic body stays where it is put, so in this test only the switch can start or end an
    // overlap.
    ball.isKinematic = true;
    Object& trigger = Trigger();
    world.Frame();
    // Switched off before it is moved, so that there is no moment in which a live ball overlaps
    // the trigger.
    c.set(ball, false);
    ball.GetTransform().SetPosition({0, 0, 0});
    world.Seconds(0.5);
    EXPECT_TRUE(Entries(trigger).empty());
    // Nothing moves here. Being switched on has to be enough to find an overlap that is already
    // there.
    c.set(ball, true);
    world.Seconds(0.5);
    EXPECT_EQ(Entries(trigger), Strings{"trigger:Ball"});
    c.set(ball, false);
    // One frame spent switched off must be enough for the old contact to be forgotten, or the next
    // switch would count as staying inside.
    world.Frame();
    c.set(ball, true);
    world.Frame();
    EXPECT_EQ(Entries(trigger).size(), 2u) << "switched off and on inside: a new entry";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SwitchedOff,
    ::testing::Values(
        SwitchCase{"ColliderDisabled",
                   [](Rigidbody& ball, bool on) { ball.GetComponent<Collider>()->SetEnabled(on); }},
        SwitchCase{"ObjectInactive", [](Rigidbody& ball, bool on) { ball.GetObject().SetActive(on); }},
        SwitchCase{"ParentInactive",
                   [](Rigidbody& ball, bool on) {
                       Object& o = ball.GetObject();
                       // The holder is made on the first call only; later calls switch the same
                       // one.
                       if (!o.Parent()) {
                           Object& holder = o.GetScene().CreateObject("Holder");
                           o.SetParent(&holder);
                       }
                       // The ball's own object is left switched on, so it is off only through its
                       // parent.
                       o.Parent()->SetActive(on);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerScene, ASpinningTriggerIsEnteredOnceAndLeftBehind) {
    Object& ring = Make("Ring", {3, 0, 0});
    // With radius 1 at x = 3 the ring covers x from 2 to 4. The ball, half a unit in radius, is
    // out again once its centre has passed 4.5.
    AddSphere(ring, 1.0f, true);
    ring.AddComponent<ContactLog>();
    Rigidbody& ball = Ball("Ball", {0, 0, 0});
    ball.SetVelocity({6, 0, 0});
    for (int frame = 0; frame < 45; ++frame) {
        // The turn changes the transform while the ball is inside. Were the trigger taken out and
        // put back for it, the ball would enter a second time.
        ring.GetTransform().Rotate({0, 7, 0}); // as the goals spin, every frame
        world.Frame();
    }
    EXPECT_GT(ball.Position().x, 6.0f) << "it flew through and out";
    EXPECT_EQ(Entries(ring), Strings{"trigger:Ball"});
    EXPECT_EQ(Entries(ball.GetObject()), Strings{"trigger:Ring"});
}

TEST_F(TriggerScene, TwoStaticCollidersNeverMeet) {
    Object& trigger = Trigger();
    // Overlaps the trigger from the very first step, but neither object has a body.
    Object& wall = Make("Wall", {0.5f, 0, 0});
    AddBox(wall);
    wall.AddComponent<ContactLog>();
    world.Seconds(0.5);
    EXPECT_TRUE(Entries(trigger).empty());
}

TEST_F(TriggerScene, TriggerCarriedByABodyMovesWithItAndMeetsStaticSolids) {
    Rigidbody& ball = Ball("Ball", {-5, 0, 0});
    // A child at the ball's own place. Its sphere of 1.5 reaches up to y = 1.5, the ball itself
    // only to 0.5.
    Object& sensor = Make("Sensor", {-5, 0, 0}, &ball.GetObject());
    AddSphere(sensor, 1.5f, true);
    sensor.AddComponent<ContactLog>();
    Object& wall = Make("Wall", {0, 1.7f, 0}); // above the ball's path: only the sensor reaches it
    AddBox(wall);
    wall.AddComponent<ContactLog>();
    ball.SetVelocity({5, 0, 0});
    // At 5 units a second the ball goes from x = -5 to 2.5, so the sensor passes below the wall's
    // middle at x = 0.
    world.Seconds(1.5);
    // Names the object that holds the trigger, not the ball that carries it.
    EXPECT_EQ(Entries(wall), Strings{"trigger:Sensor"});
    EXPECT_EQ(Entries(sensor), Strings{"trigger:Wall"});
    EXPECT_NEAR(ball.Velocity().x, 5.0f, 1e-5f) << "a trigger pushes nothing";
    EXPECT_NEAR(sensor.GetTransform().Position().x, ball.Position().x, 1e-5f);
}

TEST_F(Contacts, CollisionEntersOnceOnBothSidesWithTheContactPoints) {
    Object& ground = Ground();
    // The last argument turns gravity on. The ball's underside starts 1 unit above the ground, a
    // fall of about 0.45 s, and the place is off the origin on x and z so that points given in
    // local space would not pass.
    Rigidbody& ball = Ball("Ball", {2, 1.5f, -3}, 1.0f, true);
    world.Seconds(1.0);
    // A reference to the live log, so the count checked after two more seconds takes in whatever
    // was added meanwhile.
    const ContactLog& falling = ContactsOf(ball);
    // Has to hold before the first collision is read below, as an empty list has no element 0.
    ASSERT_EQ(falling.entries, Strings{"collision:Ground"});
    const Collision& hit = falling.collisions[0];
    EXPECT_EQ(hit.collider, ground.GetComponent<Collider>());
    // The ground has no body, so there is none to report; the ground's own log, further down, does
    // name the ball's.
    EXPECT_EQ(hit.rigidbody, nullptr);
    // Without this an empty list would let the loop pass with nothing checked.
    ASSERT_FALSE(hit.contacts.empty());
    for (const Vector3& p : hit.contacts) {
        EXPECT_NEAR(p.x, 2.0f, 0.05f);
        EXPECT_NEAR(p.y, 0.0f, 0.05f);
        EXPECT_NEAR(p.z, -3.0f, 0.05f);
    }
    const ContactLog& floor = ContactsOf(ground);
    ASSERT_EQ(floor.entries, Strings{"collision:Ball"});
    EXPECT_EQ(floor.collisions[0].rigidbody, &ball);
    world.Seconds(2.0);
    EXPECT_EQ(falling.entries.size(), 1u) << "resting is not a new entry";
    EXPECT_NEAR(ball.Position().y, 0.5f, 0.02f);
}

TEST_F(Contacts, KinematicBodyRaisesNoCollisionWithStaticGround) {
    Object& ground = Ground();
    Rigidbody& mover = Ball("Mover", {0, 3, 0});
    mover.isKinematic = true;
    world.Frame();
    // With its centre at 0.3 the ball reaches 0.2 below the surface, a clear overlap that a body
    // moved by forces would answer with a collision.
    mover.GetTransform().SetPosition({0, 0.3f, 0});
    world.Seconds(0.5);
    EXPECT_TRUE(ContactsOf(ground).entries.empty());
}

TEST_F(Contacts, SolidChildOnTheBodysLayerIsPartOfTheBody) {
    Object& ground = Ground();
    Object& ship = Make("Ship", {0, 3, 0});
    ship.AddComponent<ContactLog>();
    // The ship has a body but no collider of its own, so only the hull can stop its fall.
    Rigidbody& rb = AddBody(ship, 1.0f, true);
    Object& hull = Make("Hull", {0, 2.5f, 0}, &ship); // the hull hangs half a unit below
    AddBox(hull);
    hull.AddComponent<ContactLog>();
    world.Seconds(2.0);
    // The ground is told of the object that holds the collider. The ship hears of the contact too,
    // through its body.
    EXPECT_EQ(ContactsOf(ground).entries, Strings{"collision:Hull"});
    EXPECT_EQ(ContactsOf(hull).entries, Strings{"collision:Ground"});
    EXPECT_EQ(ContactsOf(ship).entries, Strings{"collision:Ground"}) << "the body's object hears its parts";
    EXPECT_GT(rb.Position().y, 0.5f) << "the hull holds the ship up";
    // The child keeps its offset of half a unit below. The tolerance leaves room for a slight tilt
    // on landing.
    EXPECT_NEAR(hull.GetTransform().Position().y - rb.Position().y, -0.5f, 0.05f);
}

TEST_F(Contacts, EventsOfOneStepComeInCreationOrder) {
    Ground();
    std::vector<Rigidbody*> balls;
    // The places are out of order along x, so sorting by position would not give the order of
    // creation. The balls are at least 2 apart and cannot touch one another, and all start 0.02
    // above the ground, so they land in the same step.
    for (const float x : {4.0f, -6.0f, 0.0f, 8.0f, -2.0f}) {
        balls.push_back(&Ball("Ball" + std::to_string(balls.size()), {x, 0.52f, 0}, 1.0f, true));
    }
    std::vector<ContactEvent> events;
    // Stops at the first step that reports something. A fall of 0.02 takes only a few steps, so 20
    // is ample and merely keeps a failure from looping for ever.
    for (int i = 0; i < 20 && events.empty(); ++i) {
        events = Step();
    }
    // Checks that all five landed in that one step, and keeps the index below within the list of
    // balls.
    ASSERT_EQ(events.size(), balls.size());
    const Collider* ground = world.Get("Ground").GetComponent<Collider>();
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].a, ground->Id()) << "the earlier-created collider comes first";
        EXPECT_EQ(events[i].b, balls[i]->GetComponent<Collider>()->Id());
    }
}

TEST_F(Contacts, IgnoredPairPassesThroughSilently) {
    Object& ground = Ground();
    Rigidbody& ball = Ball("Ball", {0, 1, 0}, 1.0f, true);
    Rigidbody& other = Ball("Other", {3, 1, 0}, 1.0f, true);
    // Set before the first step, so this pair never comes into contact at all.
    physics.IgnoreCollision(*ball.GetComponent<Collider>(), *ground.GetComponent<Collider>());
    world.Seconds(1.0);
    EXPECT_LT(ball.Position().y, -1.0f);
    EXPECT_NEAR(other.Position().y, 0.5f, 0.02f) << "only that pair is ignored";
    // The ignored ball fell right through the ground and left no entry behind.
    EXPECT_EQ(ContactsOf(ground).entries, Strings{"collision:Other"});
}

TEST_F(Contacts, IgnoringAPairAlreadyTouchingLetsItGo) {
    Object& ground = Ground();
    Rigidbody& ball = Ball("Ball", {0, 0.6f, 0}, 1.0f, true);
    world.Seconds(0.5);
    // The ball has to be lying on the ground by now, otherwise the pair would not be touching when
    // it is ignored.
    ASSERT_NEAR(ball.Position().y, 0.5f, 0.02f);
    physics.IgnoreCollision(*ball.GetComponent<Collider>(), *ground.GetComponent<Collider>());
    world.Seconds(0.5);
    // A ball at rest has to start falling again. In half a second it drops about 1.2, from 0.5 to
    // well below the surface.
    EXPECT_LT(ball.Position().y, 0.0f);
}

TEST_F(Contacts, LayerMatrixKeepsLayersApartForSolidsAndTriggers) {
    Object& ground = Ground();
    ground.layer = 9;
    Object& zone = Make("Zone", {6, 1, 0});
    AddBox(zone, {2, 2, 2}, true);
    zone.layer = 9;
    zone.AddComponent<ContactLog>();
    Rigidbody& ghost = Ball("Ghost", {0, 1, 0}, 1.0f, true);
    ghost.GetObject().layer = 8;
    Rigidbody& ball = Ball("Ball", {3, 1, 0}, 1.0f, true);
    // Hangs without gravity in the middle of the zone, so if the layers met it would enter at the
    // first chance.
    Rigidbody& kite = Ball("Kite", {6, 1, 0}, 1.0f, false);
    kite.GetObject().layer = 8;
    physics.SetLayerCollision(8, 9, false);
    // Set as (8, 9) and asked as (9, 8): the order of the two layers makes no difference.
    EXPECT_FALSE(physics.LayersCollide(9, 8));
    world.Seconds(1.0);
    EXPECT_LT(ghost.Position().y, -1.0f);
    EXPECT_NEAR(ball.Position().y, 0.5f, 0.02f);
    EXPECT_TRUE(ContactsOf(zone).entries.empty());
    // An exact comparison, because neither gravity nor a contact should have touched it.
    EXPECT_EQ(kite.Position().y, 1.0f);
}

// Bullet turns a pair down by the layers' groups and masks the objects were added with, before
// the rest of the rules is asked: a change of layer or of the matrix after joining must reach it.
struct LayerChangeCase {
    const char* name;
    friend void PrintTo(const LayerChangeCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(PhysicsScene&, Object& ball)> before; // before the first step
    std::function<void(PhysicsScene&, Object& ball)> change; // once the ball has fallen a little
    // Whether the ball ends up resting on the ground after the change, or falls through it.
    bool lands;
};

class LayerChanges : public PhysicsScene, public ::testing::WithParamInterface<LayerChangeCase> {};

TEST_P(LayerChanges, ReachThePairsBulletLooksAt) {
    Object& ground = Ground();
    ground.layer = 9;
    Rigidbody& ball = Ball("Ball", {0, 2, 0}, 1.0f, true);
    GetParam().before(*this, ball.GetObject());
    // Ten steps are 0.2 s, a fall of about 0.2 from y = 2. Both objects are in the simulation by
    // then, with the layers they had at the start.
    Steps(10);
    ASSERT_GT(ball.Position().y, 1.0f) << "still above the ground when the change comes";
    GetParam().change(*this, ball.GetObject());
    world.Seconds(1.5);
    if (GetParam().lands) {
        EXPECT_NEAR(ball.Position().y, 0.5f, 0.02f);
        // The landing is checked by the log as well as by the height, and in the other branch so
        // is the silence.
        EXPECT_EQ(ContactsOf(ground).entries, Strings{"collision:Ball"});
    } else {
        EXPECT_LT(ball.Position().y, -1.0f);
        EXPECT_TRUE(ContactsOf(ground).entries.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, LayerChanges,
    ::testing::Values(
        LayerChangeCase{"MatrixTurnedOnForAJoinedPair",
                        [](PhysicsScene& s, Object& ball) {
                            // The pair starts out apart, so it is turned down from the first step
                            // on. The change then touches only the matrix, and neither object is
                            // written.
                            ball.layer = 8;
                            s.physics.SetLayerCollision(8, 9, false);
                        },
                        [](PhysicsScene& s, Object&) { s.physics.SetLayerCollision(8, 9, true); }, true},
        LayerChangeCase{"MatrixTurnedOffForAJoinedPair", [](PhysicsScene&, Object& ball) { ball.layer = 8; },
                        [](PhysicsScene& s, Object&) { s.physics.SetLayerCollision(8, 9, false); }, false},
        LayerChangeCase{"BodyMovedOntoALayerTheGroundMeets",
                        [](PhysicsScene& s, Object& ball) {
                            // Starts with a pair that ignores each other. The ball then goes to
                            // layer 7, which the matrix has not been told to keep from the
                            // ground's layer 9.
                            ball.layer = 8;
                            s.physics.SetLayerCollision(8, 9, false);
                        },
                        [](PhysicsScene&, Object& ball) { ball.layer = 7; }, true},
        LayerChangeCase{"BodyMovedOntoALayerTheGroundIgnores",
                        [](PhysicsScene& s, Object&) { s.physics.SetLayerCollision(8, 9, false); },
                        [](PhysicsScene&, Object& ball) { ball.layer = 8; }, false},
        LayerChangeCase{"GroundMovedOntoALayerTheBodyMeets",
                        [](PhysicsScene& s, Object& ball) {
                            // The same start, but here it is the ground that changes layer: an
                            // object without a body, standing still, has to be looked at again
                            // too.
                            ball.layer = 8;
                            s.physics.SetLayerCollision(8, 9, false);
                        },
                        [](PhysicsScene& s, Object&) { s.world.Get("Ground").layer = 3; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Destroys its own object, or switches the other side's collider off, when told of a contact.
class Reactor : public Behaviour {
public:
    bool destroySelf = false;
    // Counts in both modes, so a repeated call for the same contact would show.
    int heard = 0;

protected:
    void OnCollisionEntered(const Collision& c) override {
        ++heard;
        if (destroySelf) {
            // Asks for its own object to go while the step's contacts are still being told.
            GetScene().Destroy(GetObject());
        } else {
            // The collider in the message is the other side's, so the crate switches off the
            // ground that it has just landed on.
            c.collider->SetEnabled(false);
        }
    }
};

TEST_F(Contacts, HandlersMayDestroyOrDisableWhatTheyWereToldOf) {
    Ground();
    // The bomb and the crate start at the same height and land together on the same ground, so the
    // collider one handler switches off is also part of the other's contact.
    Rigidbody& bomb = Ball("Bomb", {0, 0.55f, 0}, 1.0f, true);
    bomb.GetObject().AddComponent<Reactor>().destroySelf = true;
    Rigidbody& crate = Ball("Crate", {3, 0.55f, 0}, 1.0f, true);
    Reactor& breaker = crate.GetObject().AddComponent<Reactor>();
    // Tests false once the object is gone. It is taken beforehand because the plain reference to
    // the bomb must not be used after the frames below.
    const Ref<Object> bombObject = bomb.GetObject();
    world.Seconds(1.0);
    EXPECT_FALSE(bombObject) << "destroyed at the end of its frame";
    // One landing, one call: once the ground is off there is nothing left to enter.
    EXPECT_EQ(breaker.heard, 1);
    EXPECT_LT(crate.Position().y, -1.0f) << "the ground's collider is off: the crate falls";
    // The point lies just under the surface, where the ground's collider was, and below the place
    // where the bomb landed.
    EXPECT_TRUE(physics.OverlapSphere({0, -0.5f, 0}, 0.1f).empty());
    world.Seconds(1.0); // nothing of the bomb or the ground's collider is left in the simulation
}
} // namespace
