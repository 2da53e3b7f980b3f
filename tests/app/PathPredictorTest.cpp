// The bot's path predictor flies by the game's own rules: from the real ball and stars of a
// headless game, one predicted step lands where the game's next step puts the ball.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/PathPredictor.h"
#include "game/player/PlayerScript.h"
#include "game/stars/Attractor.h"
#include "game/stars/BodyManager.h"
#include "platform/physics/Rigidbody.h"
#include "support/TestWorld.h"

namespace {

// The ball and the live stars as each physics step of the game begins.
struct StepRecord {
    FlightState ball;
    std::vector<StarModel> stars;
    int lives = 0;
};

// Notes what every physics step starts from (created after the ball and the stars' manager, so
// it runs after the ball's speed rule and the stars' pulls, which change nothing it reads).
class FlightRecorder : public Behaviour {
public:
    std::vector<StepRecord> steps;
    Ref<Object> ball;
    Ref<BodyManager> bodies;

protected:
    void PhysicsTick() override {
        const Rigidbody* rb = ball->GetComponent<Rigidbody>();
        StepRecord record{{rb->Position(), rb->Velocity()}, {}, ball->GetComponent<PlayerScript>()->lives};
        for (const Ref<Object>& star : bodies->Stars()) {
            const Attractor* a = star ? star->GetComponent<Attractor>() : nullptr;
            if (!a || !a->alive) {
                continue;
            }
            StarModel model;
            model.base = a->GravityCentre();
            model.radius = a->radius;
            model.gravConstant = a->GravConstant;
            model.mass = star->GetComponent<Rigidbody>()->mass;
            model.clampForce = a->clampForce;
            record.stars.push_back(model);
        }
        steps.push_back(record);
    }
};

class PredictedFlight : public ::testing::Test {
protected:
    void SetUp() override {
        world.Settings().SetInt("tutorial", 0); // no hint freezes the game
        world.LoadGameScene();
        world.Frame();
        world.Press("PlayButton");
        ASSERT_TRUE(world.RunUntil([&] { return Ball().isPlaying && Body().Velocity().SqrMagnitude() > 0; }));
        recorder = world.GetScene().CreateObject("FlightRecorder").AddComponent<FlightRecorder>();
        recorder->ball = world.Get("Ball");
        recorder->bodies = world.Get<BodyManager>("BodyManager");
    }
    PlayerScript& Ball() { return world.Get<PlayerScript>("Ball"); }
    Rigidbody& Body() { return world.Get<Rigidbody>("Ball"); }
    // A ground point ahead of the ball and to its side.
    Vector3 Beside(float ahead, float side) {
        const Vector3 p = Body().Position();
        const Vector3 h = Body().Velocity().Normalized();
        const Vector3 q = p + h * ahead + Vector3(-h.z, 0.0f, h.x) * side;
        return {q.x, 0.0f, q.z};
    }

    TestWorld world;
    Ref<FlightRecorder> recorder;
};

TEST_F(PredictedFlight, OneStepFromTheRealStateLandsOnTheNextRealPosition) {
    // a star that holds the ball in orbit, then a second that pulls as the orbit passes it
    world.TapWorld(Beside(0.0f, 7.0f));
    world.Frames(40);
    const Vector3 first = world.GetScene().FindWithTag("Body")->GetTransform().Position();
    const Vector3 out = (first - Body().Position()).Normalized();
    world.TapWorld({first.x - out.x * 3.0f, 0.0f, first.z - out.z * 3.0f});
    ASSERT_TRUE(world.RunUntil([&] { return !recorder || recorder->steps.size() > 300; }, 400));
    ASSERT_TRUE(recorder) << "the game ended";

    const PathPredictor predictor(Ball().FlightSpeed(), Body().mass, 0.5f);
    int pulls = 0;
    for (std::size_t i = 0; i < 300; ++i) {
        const StepRecord& now = recorder->steps[i];
        const Vector3 next = recorder->steps[i + 1].ball.position;
        ASSERT_EQ(now.lives, 3) << "a crash into a star would make this step no flight at all";
        const Vector3 predicted = predictor.Step(now.ball, now.stars).position;
        ASSERT_NEAR(predicted.x, next.x, 1e-5f) << "step " << i;
        ASSERT_NEAR(predicted.y, next.y, 1e-5f) << "step " << i;
        ASSERT_NEAR(predicted.z, next.z, 1e-5f) << "step " << i;
        for (const StarModel& s : now.stars) {
            pulls += Vector3::Distance(s.base, now.ball.position) <= s.radius ? 1 : 0;
        }
    }
    EXPECT_GT(pulls, 400) << "the stars must pull for most of the flight, both for much of it";
}

} // namespace

namespace {
// A path is the predictor's own steps one after another, and it stops at the first step that
// brings the ball within a star's body: the whole-path loop and the single step cannot drift apart.
TEST(PredictedPath, IsTheSingleStepsInARowAndStopsAtTheFirstCrash) {
    const PathPredictor predictor(12.0f, 1.0f, 0.5f);
    const auto star = [](Vector3 base, float grav) {
        StarModel s;
        s.base = base;
        s.body = base;
        s.gravConstant = grav;
        s.clampForce = 40.0f;
        return s;
    };
    const std::vector<std::vector<StarModel>> cases = {
        {},
        {star({3, 0, 4}, 30.0f)},
        {star({3, 0, 4}, 30.0f), star({8, 0, -3}, 55.0f), star({-2, 0, 9}, 12.0f)},
        {star({6, 0, 0.3f}, 5.0f)},                        // straight ahead: a crash
        {star({2, 0, 2}, 80.0f), star({40, 0, 0}, 80.0f)}, // one in reach, one never
    };
    const auto anywhere = [](const Vector3&) { return true; };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::vector<StarModel>& stars = cases[c];
        const PathOutcome outcome =
            predictor.Predict({0, 1, 0}, {12, 0, 0}, stars, {1000, 0, 1000}, 1.0f, 2.6f, anywhere);
        FlightState state{{0, 1, 0}, {12, 0, 0}};
        float crash = -1.0f;
        int crashStar = -1;
        const int steps = static_cast<int>(2.6f / 0.02f);
        for (int i = 0; i < steps && crash < 0; ++i) {
            state = predictor.Step(state, stars);
            for (std::size_t k = 0; k < stars.size() && crash < 0; ++k) {
                const float dx = state.position.x - stars[k].body.x;
                const float dz = state.position.z - stars[k].body.z;
                if (std::sqrt(dx * dx + dz * dz) < 0.5f + stars[k].bodyRadius) {
                    crash = (i + 1) * 0.02f;
                    crashStar = static_cast<int>(k);
                }
            }
        }
        EXPECT_EQ(outcome.crashTime, crash) << "case " << c;
        EXPECT_EQ(outcome.crashStar, crashStar) << "case " << c;
        EXPECT_EQ(outcome.end, state.position) << "case " << c;
        EXPECT_EQ(outcome.endVelocity, state.velocity) << "case " << c;
    }
}

float RisingCost(float t) {
    return -1000.0f + t * 120.0f;
}

// The time a prediction may give up at is the first step whose earliest hit could no longer win.
TEST(PredictedPath, GivesUpAtTheFirstStepThatCanNoLongerWin) {
    for (const float horizon : {0.0f, 0.02f, 0.5f, 2.6f}) {
        for (const float extra : {0.0f, 25.0f, 35.0f}) {
            for (float toBeat = -1100.0f; toBeat <= -600.0f; toBeat += 0.7f) {
                float expected = PathPredictor::kNever;
                for (int i = 0; i < static_cast<int>(horizon / 0.02f); ++i) {
                    if (RisingCost((i + 1) * 0.02f) + extra >= toBeat) {
                        expected = (i + 1) * 0.02f;
                        break;
                    }
                }
                ASSERT_EQ(PathPredictor::HopelessAt(toBeat, horizon, &RisingCost, extra), expected)
                    << "to beat " << toBeat << ", extra " << extra << ", horizon " << horizon;
            }
        }
    }
}
} // namespace
