// The bot's path predictor flies by the game's own rules: from the real ball and stars of a
// headless game, one predicted step lands where the game's next step puts the ball.
#include <gtest/gtest.h>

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
