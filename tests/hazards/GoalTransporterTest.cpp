// The goal transporter: the rhythm of its transports, the two effect copies, the goal arriving
// once the effect has played, and what a kill does to a transport under way.
#include <gtest/gtest.h>

#include <vector>

#include "game/goals/GoalManager.h"
#include "game/hazards/GoalTransporter.h"
#include "hazards/HazardScene.h"

namespace hazards {
namespace {

const Vector3 kTransporterAt{-6.0f, 1.0f, -6.0f};
const float kFrame = 1.0f / 30.0f;
const float kEffect = 1.5f; // the Mark template's duration

// Fixture for one transporter and one goal in the small hazard world. Start notes the game time of
// the transporter's start step, and the tests count their moments from it. Both objects are held
// by Ref, which tests as false once its object has been destroyed.
class Transporter : public HazardWorld {
protected:
    // The goal is spawned before the transporter goes through its start frame. The test that needs
    // an empty map places the transporter itself and skips this.
    void Start() {
        GoalManager& goals = world.Get<GoalManager>("GameManager");
        goals.SpawnGoal();
        goal = goals.GetAllGoals().front();
        startedAt = PlaceAndStart("Transporter", kTransporterAt, transporter);
    }
    GoalTransporter& Kind() { return *transporter->GetComponent<GoalTransporter>(); }
    Vector3 GoalAt() { return goal->GetTransform().Position(); }
    // the effect copies standing now, with where they stand
    std::vector<Vector3> Marks() {
        std::vector<Vector3> at;
        for (Object* mark : Named("Mark")) {
            // The search by name also returns the template the copies are made from, which would
            // otherwise count as a standing effect.
            if (!mark->IsTemplate()) {
                at.push_back(mark->GetTransform().Position());
            }
        }
        return at;
    }
    void KillIt() {
        // The contact is reported by the physics step of the next frame, so the ball has to stay
        // for that frame. It is parked again afterwards so that it touches nothing else.
        MoveBallTo(transporter->GetTransform().Position());
        world.Frame();
        MoveBallTo(kBallParked);
        ASSERT_FALSE(Kind().alive);
    }

    Ref<Object> transporter;
    Ref<Object> goal;
    float startedAt = 0.0f;
};

TEST_F(Transporter, ReadsItsEffectsDurationAndFindsTheGoalManagerAtTheRoot) {
    Start();
    EXPECT_FLOAT_EQ(Kind().psDuration, kEffect);
    EXPECT_EQ(Kind().gm.Get(), &world.Get<GoalManager>("GameManager"));
    EXPECT_NEAR(Kind().nextTransportTime, startedAt + 5.0f, 1e-4f);
}

TEST_F(Transporter, MarksAGoalFiveSecondsAfterItsStartAndMovesItOnceTheEffectHasPlayed) {
    Start();
    const Vector3 before = GoalAt();
    // One frame before the transport is due there must be no copy yet, which pins the moment from
    // below.
    RunTo(startedAt + 5.0f - kFrame);
    EXPECT_TRUE(Marks().empty());

    RunTo(startedAt + 5.0f);
    const std::vector<Vector3> marks = Marks();
    ASSERT_EQ(marks.size(), 2u) << "one at the transporter, one at the goal";
    // The order matters here: the copy at the transporter is expected first and the one at the
    // goal second.
    EXPECT_NEAR(Vector3::Distance(marks[0], kTransporterAt), 0.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(marks[1], before), 0.0f, 1e-3f);

    RunTo(startedAt + 5.0f + kEffect - kFrame);
    EXPECT_EQ(GoalAt(), before) << "the goal waits for the effect";
    RunTo(startedAt + 5.0f + kEffect);
    EXPECT_NE(GoalAt(), before);
    // The area is 20 wide and centred on the origin, hence 10 to either side.
    EXPECT_LE(std::abs(GoalAt().x), 10.0f) << "a new place inside the spawn area";
    EXPECT_LE(std::abs(GoalAt().z), 10.0f);
    world.Frame();
    EXPECT_TRUE(Marks().empty()) << "each copy goes after the effect's duration; none at the new place";
}

TEST_F(Transporter, TransportsRecurEveryFiveSecondsFromTheirStart) {
    Start();
    std::vector<float> markedAt;
    std::size_t seen = 0;
    // Sixteen seconds take in the transports at 5, 10 and 15 and end before the one at 20.
    while (Now() < startedAt + 16.0f) {
        world.Frame();
        const std::size_t now = Marks().size();
        // The copies last 1.5 s, well short of the 5 s interval, so the count falls back to zero
        // between transports and each rise marks a new one.
        if (now > seen) {
            markedAt.push_back(Now() - startedAt);
        }
        seen = now;
    }
    ASSERT_EQ(markedAt.size(), 3u);
    EXPECT_NEAR(markedAt[0], 5.0f, 1e-3f);
    EXPECT_NEAR(markedAt[1], 10.0f, 1e-3f);
    EXPECT_NEAR(markedAt[2], 15.0f, 1e-3f);
}

TEST_F(Transporter, AKilledTransportersWaitingTransportStillCompletesButNoLaterOneMoves) {
    Start();
    const Vector3 before = GoalAt();
    RunTo(startedAt + 5.5f);
    KillIt(); // 1 s of the wait remains, less than the 1.5 s the dead transporter lingers
    RunTo(startedAt + 5.0f + kEffect);
    const Vector3 moved = GoalAt();
    EXPECT_NE(moved, before);
    // By 12 s the transport due at 10 s would have moved the goal again.
    RunTo(startedAt + 12.0f);
    EXPECT_FALSE(transporter);
    EXPECT_EQ(GoalAt(), moved);
}

TEST_F(Transporter, ADeadTransporterStartsNoNewTransport) {
    Start();
    RunTo(startedAt + 4.0f);
    KillIt(); // still in the scene at 5 s, when the next transport falls due
    const Vector3 before = GoalAt();
    // The transporter died just after 4 s and lingers for 1.5 s, until about 5.5 s. At 5.2 s it is
    // past the due time yet still present, so its death, not its absence, is what stops the
    // transport.
    RunTo(startedAt + 5.2f);
    EXPECT_TRUE(transporter);
    EXPECT_TRUE(Marks().empty());
    EXPECT_EQ(GoalAt(), before);
}

TEST_F(Transporter, NoGoalOnTheMapMeansNoEffects) {
    startedAt = PlaceAndStart("Transporter", kTransporterAt, transporter);
    // Copies made at 5 s would still be standing at 5.5 s, so an empty list means that none were
    // made.
    RunTo(startedAt + 5.5f);
    EXPECT_TRUE(Marks().empty());
}

TEST_F(Transporter, AGoalScoredDuringTheWaitIsNotMoved) {
    Start();
    RunTo(startedAt + 5.0f);
    // The goal vanishes after it was marked but before the move at 6.5 s, so the waiting transport
    // finds its target gone and has to end without harm to the transporter.
    world.GetScene().Destroy(*goal);
    RunTo(startedAt + 5.0f + kEffect + kFrame);
    EXPECT_FALSE(goal);
    EXPECT_TRUE(Kind().alive);
}

} // namespace
} // namespace hazards
