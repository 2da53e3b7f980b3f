// The goals themselves on the game's scene: colours, glow, spin, what happens when the ball flies
// in (and when anything else does), and the multiplier goal's doubling.
#include <gtest/gtest.h>

#include <map>

#include "game/effects/DebrisPooler.h"
#include "game/flow/Parameters.h"
#include "game/goals/GoalPiece.h"
#include "game/goals/MultiplierGoal.h"
#include "game/goals/NormalGoal.h"
#include "game/goals/ScoreManager.h"
#include "goals/GoalTestSupport.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/TextMesh.h"

namespace {

// Throws tagged spheres at goals in the loaded game scene, steps the world frame by frame and
// reads back the score, goal list, materials, audio and debris. GoalKinds builds on GameInPlay,
// whose set-up leaves a started normal goal standing and the real ball parked far away, so points
// change when a flyer tagged Player gets there. Tests that use the multiplier goals step the world
// first so that those have started too. GoalLook makes its own world, because that set-up already
// spends the frames it has to watch.
float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

class GoalKinds : public GameInPlay {
protected:
    // The list must not be empty. Once a normal goal is scored its replacement stands here, so
    // keep the returned reference to look at the dead one.
    Object& StandingGoal() { return *Goals().GetAllGoals().front(); }
    // A body that flies at 12 units per second along the flight plane.
    Object& Flyer(const std::string& tag, const Vector3& from, const Vector3& velocity) {
        Object& o = world.GetScene().CreateObject("Flyer");
        o.tag = tag;
        o.GetTransform().SetPosition(from);
        o.AddComponent<SphereCollider>().radius = 0.5f;
        auto& body = o.AddComponent<Rigidbody>();
        body.useGravity = false;
        body.SetVelocity(velocity);
        return o;
    }
    // Sends a flyer through the goal along x, from 3 units before it.
    Object& FlyThrough(Object& goal, const std::string& tag) {
        // A goal at (5, 1, 8) gets a flyer starting at (2, 1, 8); its centre covers the 3 units in
        // 0.25 s and is another 3 units past after 0.5 s.
        const Vector3 at = goal.GetTransform().Position();
        return Flyer(tag, {at.x - 3, 1, at.z}, {12, 0, 0});
    }
    // Floating texts come from a template; the scene's own may not exist yet.
    void GiveScoreManagerAFloatingText() {
        Object& text = world.GetScene().CreateTemplate("TestScoreText");
        text.AddComponent<TextMesh>();
        world.Get<ScoreManager>("GameManager").goalScoreText = text;
    }
    // Takes the first TextMesh found under a direct child, in child order. With none it returns an
    // empty string, so a comparison fails instead of following a null pointer.
    std::string FloatingTextOn(Object& goal) {
        for (const auto& child : goal.Children()) {
            if (auto* mesh = child->GetComponentInChildren<TextMesh>(true)) {
                return mesh->text;
            }
        }
        return "";
    }
};

TEST_F(GoalKinds, NormalGoalsAreBluePurpleOrGreenAboutEquallyAndNeverRed) {
    Object& prefab = *world.GetScene().FindTemplate("Goal");
    std::map<std::string, int> seen;
    const std::map<std::string, Color> palette{{"blue", Parameters::blue.ToColor()},
                                               {"purple", Parameters::purple.ToColor()},
                                               {"green", Parameters::green.ToColor()},
                                               {"red", Parameters::red.ToColor()}};
    std::vector<Ref<Object>> made;
    for (int i = 0; i < 600; ++i) {
        made.emplace_back(world.GetScene().Instantiate(prefab, {0, 1, -2000}, {}, &world.Get("GameManager")));
    }
    world.Frame(); // their start steps choose the colours
    for (const Ref<Object>& goal : made) {
        const NormalGoal& g = *goal->GetComponent<NormalGoal>();
        EXPECT_EQ(goal->GetComponent<MeshRenderer>()->material.GetColor("_Color"), g.color);
        for (const auto& [name, colour] : palette) {
            seen[name] += g.color == colour ? 1 : 0;
        }
    }
    EXPECT_EQ(seen["red"], 0);
    // A goal with a colour outside the palette would leave the sum short of 600, and two equal
    // palette colours would push it over.
    EXPECT_EQ(seen["blue"] + seen["purple"] + seen["green"], 600);
    for (const char* name : {"blue", "purple", "green"}) {
        // Equal chances give 600 / 3 = 200 with a standard deviation near 11.5, so 45 is almost
        // four deviations: 155 to 245 passes, while a clear bias does not.
        EXPECT_NEAR(seen[name], 200, 45) << name;
    }
    EXPECT_FLOAT_EQ(StandingGoal().GetComponent<NormalGoal>()->color.a, 1.0f / 255.0f);
}

TEST_F(GoalKinds, TheGlowStartsWhiteAndTakesTheGoalsColourAtMidLife) {
    world.Seconds(0.1); // the multiplier goals have started too
    for (Object* goal : {&StandingGoal(), &world.Get("MultiplierGoal2")}) {
        const Color colour = goal->GetComponent<Goal>()->color;
        const Gradient& g =
            goal->FindDescendant("GoalGlow/OrbGlow")->GetComponent<ParticleSystem>()->colorOverLifetime;
        ASSERT_EQ(g.colorKeys.size(), 2u);
        EXPECT_EQ(g.colorKeys[0].color, Color::White());
        EXPECT_EQ(g.colorKeys[0].time, 0.0f);
        EXPECT_EQ(g.colorKeys[1].color, colour);
        EXPECT_EQ(g.colorKeys[1].time, 0.5f);
        ASSERT_EQ(g.alphaKeys.size(), 2u);
        // Keys stay in the order they were given, the later time first, and 1.5 stays above 1.
        // Sorting or clamping them in Gradient would break these checks.
        EXPECT_EQ(g.alphaKeys[0].alpha, 1.5f);
        EXPECT_EQ(g.alphaKeys[0].time, 1.0f);
        EXPECT_EQ(g.alphaKeys[1].alpha, 1.0f);
        EXPECT_EQ(g.alphaKeys[1].time, 0.5f);
    }
    EXPECT_EQ(world.Get<MultiplierGoal>("MultiplierGoal2").color, Parameters::green.ToColor());
}

TEST_F(GoalKinds, EachKindSpinsAtItsOwnRateAboutItsOwnAxes) {
    struct Case {
        const char* name;
        Vector3 degreesPerSecond;
    };
    world.Frame();
    Object& normal = StandingGoal();
    for (const Case c : {Case{"normal", {100, 100, 40}}, Case{"MultiplierGoal1", {50, 50, 20}}}) {
        // The name is compared as a std::string because comparing two char pointers would test
        // addresses, not letters.
        Transform& t =
            c.name == std::string("normal") ? normal.GetTransform() : world.Get(c.name).GetTransform();
        const Quaternion before = t.Rotation();
        world.Frame();
        // Multiplying on the right turns about the goal's own axes. One frame lasts 1/30 s, so the
        // normal goal's step is (3.33, 3.33, 1.33) degrees and the multiplier goal's half of that.
        const Quaternion expected = before * Quaternion::Euler(c.degreesPerSecond * (1.0f / 30.0f));
        const Quaternion turned = t.Rotation();
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped. The dot is the cosine of half the remaining angle: 1e-5 allows about half a
        // degree, against a step of nearly 5 or 2.5 degrees.
        EXPECT_NEAR(std::abs(Dot(turned, expected)), 1.0f, 1e-5f) << c.name;
    }
}

TEST_F(GoalKinds, TheBallFlyingInScoresTheGoalOnceAndTheObjectGoesOneAndAHalfSecondsLater) {
    Object& goal = StandingGoal();
    // Turns false when the object is destroyed. The plain reference cannot tell, so it must not be
    // used once the handle is empty.
    const Ref<Object> handle(goal);
    const Color colour = goal.GetComponent<Goal>()->color;
    // In 0.4 s the flyer covers 4.8 units: 3 to the goal and 1.8 beyond it.
    world.GetScene().Destroy(FlyThrough(goal, "Player"), 0.4f); // gone before it reaches a replacement
    ASSERT_TRUE(world.RunUntil([&] { return !goal.GetComponent<Goal>()->alive; }, 12));
    const double diedAt = world.engine.GetTime().Seconds();

    EXPECT_EQ(world.Get<ScoreManager>("GameManager").CurrentPoints(), 1);
    EXPECT_EQ(Goals().CurrentGoalCount(), 1);
    EXPECT_FALSE(goal.GetComponent<Collider>()->IsEnabled());
    EXPECT_FALSE(goal.GetComponent<MeshRenderer>()->IsEnabled());
    EXPECT_FALSE(goal.FindChild("GoalGlow")->ActiveSelf());
    const auto& sounds = world.engine.GetAudio().History();
    EXPECT_TRUE(std::any_of(sounds.begin(), sounds.end(), [](const auto& s) { return s.clip == "goalHit"; }));
    int debrisInColour = 0;
    for (const Ref<Object>& cube : DebrisPooler::instance->PooledObjects()) {
        // The pool also holds cubes that are not in use, so inactive ones are left out of the
        // count.
        debrisInColour +=
            cube->ActiveSelf() && cube->GetComponent<MeshRenderer>()->material.GetColor() == colour;
    }
    EXPECT_EQ(debrisInColour, 4 * 4 * 4) << "the template bursts into 4 x 4 x 4 cubes";

    const Quaternion spinning = goal.GetTransform().Rotation();
    // Stops at the first frame from 1.45 s on, at most about 1.483 s after the hit, which is still
    // before the removal at 1.5 s.
    world.RunUntil([&] { return world.engine.GetTime().Seconds() >= diedAt + 1.45; });
    ASSERT_TRUE(handle) << "the dead goal lingers";
    EXPECT_NE(goal.GetTransform().Rotation(), spinning) << "and keeps turning, unseen";
    world.RunUntil([&] { return !handle; }, 10);
    EXPECT_FALSE(handle);
    // Time moves in steps of 1/30 s, so the removal can be seen up to one frame off 1.5 s; 1e-4
    // absorbs rounding.
    EXPECT_NEAR(world.engine.GetTime().Seconds() - diedAt, 1.5, 1.0 / 30 + 1e-4);
    EXPECT_EQ(Goals().CurrentGoalCount(), 1) << "scored once";
}

TEST_F(GoalKinds, AnythingButTheBallPassesThroughWithoutEffect) {
    for (const char* tag : {"Body", "DeadStar", "Projectile", "Hazzard", "Untagged"}) {
        Object& goal = StandingGoal();
        Object& flyer = FlyThrough(goal, tag);
        // Half a second carries the flyer 6 units, from 3 before the goal to 3 behind it, so it
        // has had its full chance to score.
        world.Seconds(0.5);
        EXPECT_TRUE(goal.GetComponent<Goal>()->alive) << tag;
        EXPECT_EQ(world.Get<ScoreManager>("GameManager").CurrentPoints(), 0) << tag;
        world.GetScene().Destroy(flyer);
        world.Frame();
    }
}

TEST_F(GoalKinds, AMultiplierGoalDoublesTheMultiplierBeforeItIsScoredAndIsNotCountedOrReplaced) {
    GiveScoreManagerAFloatingText();
    ScoreManager& score = world.Get<ScoreManager>("GameManager");
    world.Frame(); // the multiplier goals have started
    // Starting at 3 shows the order: doubling first scores 6, scoring first would give 3 points.
    score.SetCurrentMultiplier(3);
    // A copy, not a reference, or the later comparison would set the list against itself.
    const std::vector<Ref<Object>> standing = Goals().GetAllGoals();
    Object& multiplier = world.Get("MultiplierGoal1");
    world.GetScene().Destroy(FlyThrough(multiplier, "Player"), 0.4f);
    ASSERT_TRUE(world.RunUntil([&] { return !multiplier.GetComponent<Goal>()->alive; }, 12));
    EXPECT_EQ(score.CurrentMultiplier(), 6);
    EXPECT_EQ(score.CurrentPoints(), 6) << "scored at the doubled multiplier";
    EXPECT_EQ(FloatingTextOn(multiplier), "x2");
    EXPECT_EQ(Goals().CurrentGoalCount(), 0);
    EXPECT_EQ(Goals().GetAllGoals(), standing);

    Object& normal = StandingGoal();
    world.GetScene().Destroy(FlyThrough(normal, "Player"), 0.4f);
    ASSERT_TRUE(world.RunUntil([&] { return !normal.GetComponent<Goal>()->alive; }, 12));
    // The scored goal can still be read here because it lingers for 1.5 s. It shows its points, 6,
    // where the multiplier goal showed x2.
    EXPECT_EQ(FloatingTextOn(normal), "6");
    EXPECT_EQ(score.CurrentPoints(), 12);
}

TEST_F(GoalKinds, AGoalPieceNeverCollidesWithTheBall) {
    Object& piece = world.GetScene().CreateObject("Piece");
    auto& box = piece.AddComponent<BoxCollider>();
    auto& goalPiece = piece.AddComponent<GoalPiece>();
    goalPiece.player = world.Get("Ball");
    Object& other = world.GetScene().CreateObject("Other");
    auto& otherBox = other.AddComponent<BoxCollider>();
    world.Frame();
    Physics& physics = world.engine.GetPhysics();
    Collider& ball = *world.Get("Ball").GetComponent<Collider>();
    EXPECT_TRUE(physics.IsCollisionIgnored(ball, box));
    // The second box is the control: without it, a ball that ignored every collider would pass
    // too.
    EXPECT_FALSE(physics.IsCollisionIgnored(ball, otherBox));
}

// What the renderers would draw in a frame, with their colours.
class SeenColours : public RenderBackend {
public:
    explicit SeenColours(std::map<const Object*, Color>& seen) : seen(seen) {}
    void Draw(Engine&, const Camera*, const std::vector<MeshRenderer*>& visible, RenderStats&) override {
        // Keeps the latest frame alone, so a missing object means it was not among the visible
        // renderers of that frame.
        seen.clear();
        for (const MeshRenderer* r : visible) {
            seen[&r->GetObject()] = r->material.GetColor("_Color");
        }
    }

private:
    std::map<const Object*, Color>& seen;
};

// The first goal is placed inside the first frame of play and starts in the next: it is first
// drawn there, in its own colour, never white in the frame that made it.
TEST(GoalLook, ANewGoalIsFirstDrawnOnceItsStartStepGaveItItsColour) {
    TestWorld world;
    world.Settings().SetInt("tutorial", 0);
    world.LoadGameScene();
    world.Frame();
    std::map<const Object*, Color> seen;
    world.engine.GetRender().SetBackend(std::make_unique<SeenColours>(seen));
    PlayerScript& ball = world.Get<PlayerScript>("Ball");
    world.Get<Rigidbody>("Ball").isKinematic = true;
    ball.isPlaying = true;
    ball.isPaused = true;
    world.Frame(); // the game manager places the first goal in its tick
    const auto& goals = world.Get<GoalManager>("GameManager").GetAllGoals();
    ASSERT_EQ(goals.size(), 1u);
    const Object* goal = goals.front().Get();
    // Asking with count leaves the map as it is, whereas seen[goal] would insert a default colour.
    EXPECT_EQ(seen.count(goal), 0u) << "not drawn before its start step";
    world.Frame();
    ASSERT_EQ(seen.count(goal), 1u);
    EXPECT_EQ(seen[goal], goal->GetComponent<Goal>()->color);
    EXPECT_NE(seen[goal], Color::White());
}

} // namespace
