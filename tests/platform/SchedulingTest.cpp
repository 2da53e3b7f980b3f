// Game time, routines, delayed calls and change events.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Event.h"
#include "platform/core/Scheduler.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/ComponentRegistry.h"
#include "support/TestWorld.h"

namespace {

// A behaviour whose routines note the frame at which each step resumed.
class Waiter : public Behaviour {
public:
    // One list for all the routines of this behaviour. Two running at once can be told apart only
    // by the frame numbers and the count, so a test that measures again clears it first.
    std::vector<long long> resumedAt;
    int calls = 0;

    // Adds its one entry when the wait is over, so an empty list means that the wait is still
    // pending or was ended from outside.
    Routine WaitGame(double seconds) {
        co_await Wait(seconds);
        resumedAt.push_back(GetTime().FrameCount());
    }
    // Differs from WaitGame only in the clock it waits on, which is what lets a test set one
    // against the other while game time stands still.
    Routine WaitReal(double seconds) {
        co_await WaitRealtime(seconds);
        resumedAt.push_back(GetTime().FrameCount());
    }
    // Notes the frame before it waits, so the first entry falls in the frame that starts it. After
    // the last entry it waits once more and then ends without adding another.
    Routine EveryFrame(int count) {
        for (int i = 0; i < count; ++i) {
            resumedAt.push_back(GetTime().FrameCount());
            co_await NextFrame();
        }
    }
    void Count() { ++calls; }
};

class Scheduling : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the load, since the scene names the type "Waiter" and Invoke finds the
        // operation by the name "Count".
        ComponentRegistry::Get().Add<Waiter>("Waiter").Action("Count", &Waiter::Count);
        world.Load(R"({"objects": [{"name": "W", "components": [{"type": "Waiter"}]}]})");
        world.Frame();
        waiter = &world.Get<Waiter>("W");
        start = world.engine.GetTime().FrameCount();
    }
    TestWorld world;
    // Points into the world, which owns the component; it must not be used once the object W has
    // been destroyed.
    Waiter* waiter = nullptr;
    // The frame count when SetUp ends, from which the tests work out the frames they expect.
    long long start = 0;
};

TEST_F(Scheduling, GameTimeWaitEndsOnTheExactFrame) {
    struct Case {
        double seconds;
        long long frames;
    };
    // A frame lasts 1/30 s, and a wait ends in the first frame at or past its time: 1.5 s is 45
    // frames, while 0.05 s is 1.5 frames and so takes 2. A wait of 0 still takes 1, because a
    // routine does not resume in the frame in which it began to wait.
    for (const Case c : {Case{0.0, 1}, Case{0.5, 15}, Case{1.5, 45}, Case{0.02, 1}, Case{0.05, 2}}) {
        waiter->resumedAt.clear();
        const long long from = world.engine.GetTime().FrameCount();
        waiter->StartCoroutine(waiter->WaitGame(c.seconds));
        // Longer than the longest wait of 45 frames, so each wait is over before the next starts,
        // and a second resumption would show in the count.
        world.Frames(60);
        ASSERT_EQ(waiter->resumedAt.size(), 1u) << c.seconds;
        EXPECT_EQ(waiter->resumedAt[0] - from, c.frames) << "a wait of " << c.seconds << " s";
    }
}

// A scene may write a duration as long as a float holds (3e38 s); counted in ticks it would
// overflow the counter, so it lasts for ever instead, and a wait as far the other way is over.
TEST_F(Scheduling, ADelayBeyondTheTickCounterNeverEndsAndOneAsFarBackIsOver) {
    EXPECT_EQ(Time::ToTicks(3e38), Time::kLongestTicks);
    EXPECT_EQ(Time::ToTicks(-3e38), -Time::kLongestTicks);
    // NaN compares false with any number, so range checks alone do not sort it to either side; it
    // has to count as an endless delay.
    EXPECT_EQ(Time::ToTicks(std::nan("")), Time::kLongestTicks);
    // This gives 600000 ticks to the second, so one frame of 1/30 s is 20000 ticks.
    EXPECT_EQ(Time::ToTicks(1e12), 600000000000000000) << "still exact below the bound";
    waiter->StartCoroutine(waiter->WaitGame(3e38));
    waiter->StartCoroutine(waiter->WaitGame(-3e38));
    world.Frames(30);
    // Two waits were started and one entry is expected: the one far in the past ends in the next
    // frame, the endless one stays pending.
    ASSERT_EQ(waiter->resumedAt.size(), 1u);
    EXPECT_EQ(waiter->resumedAt[0] - start, 1);
}

TEST_F(Scheduling, TimeScaleZeroStopsGameTimeWaitsButNotRealTimeOnes) {
    waiter->StartCoroutine(waiter->WaitGame(0.5));
    waiter->StartCoroutine(waiter->WaitReal(0.5));
    world.engine.GetTime().SetTimeScale(0.0f);
    world.Frames(30);
    ASSERT_EQ(waiter->resumedAt.size(), 1u) << "only the real-time wait ended while frozen";
    EXPECT_EQ(waiter->resumedAt[0] - start, 15);
    world.engine.GetTime().SetTimeScale(1.0f);
    // The frozen wait still has its whole 0.5 s to go, which is 15 frames once time runs again.
    world.Frames(15);
    EXPECT_EQ(waiter->resumedAt.size(), 2u);
}

TEST_F(Scheduling, ARoutineRunsItsFirstStepAtOnceAndNeverResumesInTheSameFrame) {
    waiter->StartCoroutine(waiter->EveryFrame(3));
    // No frame has run since the start, so this entry was made inside StartCoroutine itself.
    ASSERT_EQ(waiter->resumedAt.size(), 1u);
    EXPECT_EQ(waiter->resumedAt[0], start);
    world.Frames(3);
    // The third frame only lets the routine run off its end, so there is no entry for start + 3.
    EXPECT_EQ(waiter->resumedAt, (std::vector<long long>{start, start + 1, start + 2}));
}

TEST_F(Scheduling, DeactivationEndsRoutinesAndCancelsCallsButDisablingDoesNot) {
    waiter->StartCoroutine(waiter->WaitGame(0.5));
    waiter->Invoke("Count", 0.5f);
    waiter->SetEnabled(false);
    // Both the wait and the call are for 0.5 s, so both fall due in the last of these 15 frames.
    world.Frames(15);
    EXPECT_EQ(waiter->resumedAt.size(), 1u) << "a disabled behaviour's routine goes on";
    EXPECT_EQ(waiter->calls, 1);

    waiter->SetEnabled(true);
    waiter->StartCoroutine(waiter->WaitGame(0.5));
    waiter->Invoke("Count", 0.5f);
    world.Get("W").SetActive(false);
    world.GetScene().FindByPath("/W")->SetActive(true); // reused early: the stale call must not fire
    // Twice the 15 frames that a surviving routine or call would need, so counts still at 1 show
    // that both are gone.
    world.Frames(30);
    EXPECT_EQ(waiter->resumedAt.size(), 1u);
    EXPECT_EQ(waiter->calls, 1);
}

TEST_F(Scheduling, RepeatingCallRunsFirstAfterTheDelayThenEveryInterval) {
    waiter->InvokeRepeating("Count", 3.0f, 1.0f);
    // The delay of 3 s is 90 frames, so this stops one frame short of the first call.
    world.Frames(89);
    EXPECT_EQ(waiter->calls, 0);
    world.Frame();
    EXPECT_EQ(waiter->calls, 1) << "first call at 3 s";
    world.Frames(30);
    EXPECT_EQ(waiter->calls, 2) << "then every second";
    world.engine.GetTime().SetTimeScale(0.0f);
    // In running game time these 90 frames would have brought 3 more calls.
    world.Frames(90);
    EXPECT_EQ(waiter->calls, 2) << "calls run in game time";
}

TEST_F(Scheduling, UnknownOperationIsReportedWithItsObjectAndComponentNotCalled) {
    // Has to come before the Invoke below: without it, a name that finds nothing fails the test,
    // as the next test shows.
    world.ExpectUnresolvedCalls();
    waiter->Invoke("NoSuchThing", 0.0f);
    waiter->InvokeRepeating("Count", 0.0f, 1.0f);
    world.Frame();
    EXPECT_EQ(world.UnresolvedCalls(),
              std::vector<std::string>{"call by name found nothing: /W#Waiter.NoSuchThing"});
    EXPECT_EQ(waiter->calls, 1) << "the known operation still runs";
}

TEST_F(Scheduling, AnUnexpectedCallThatFindsNothingFailsTheTest) {
    // Passes only if the statement raises exactly one non-fatal failure containing this text. No
    // frame is run, so the name is looked up when the call is asked for, not when it falls due.
    EXPECT_NONFATAL_FAILURE(waiter->Invoke("Cout", 1.0f), "call by name found nothing: /W#Waiter.Cout");
}

TEST_F(Scheduling, EventSubscriptionsEndWhenTheSubscriberIsDestroyed) {
    Event<int> changed;
    std::vector<int> heard;
    changed.Subscribe(*waiter, [&](int v) { heard.push_back(v); });
    changed.Raise(1);
    world.GetScene().Destroy(world.Get("W"));
    // By the end of this frame the subscription must have gone with its subscriber, without anyone
    // unsubscribing.
    world.Frame();
    changed.Raise(2);
    EXPECT_EQ(heard, std::vector<int>{1});
    EXPECT_FALSE(changed.HasSubscribers());
}

TEST_F(Scheduling, EventsReachSubscribersInSubscriptionOrder) {
    Event<int> changed;
    std::string order;
    changed.Subscribe(*waiter, [&](int) { order += "a"; });
    changed.Subscribe(*waiter, [&](int) {
        order += "b";
        changed.Subscribe(*waiter, [&](int) { order += "c"; }); // joins from the next raise
    });
    changed.Raise(0);
    changed.Raise(0);
    // The first raise gives "ab" and adds one c. The second gives "abc" and adds another c, which
    // would be heard only at a third raise.
    EXPECT_EQ(order, "ababc");
}

TEST_F(Scheduling, ScriptedDrawsComeFirstThenTheSeededGenerator) {
    Random random(7);
    Random same(7);
    random.Script({2.5, 3.0});
    EXPECT_EQ(random.Range(0.0f, 10.0f), 2.5f);
    EXPECT_EQ(random.Range(0, 10), 3);
    // The two scripted draws must not advance the generator: its first own draw still equals the
    // first draw of an untouched one with the same seed.
    EXPECT_EQ(random.Range(0.0f, 1.0f), same.Range(0.0f, 1.0f));
    for (int i = 0; i < 1000; ++i) {
        const int v = random.Range(0, 3);
        ASSERT_TRUE(v >= 0 && v < 3) << "integer draws never reach the upper bound";
        const float f = random.Range(2.0f, 4.0f);
        ASSERT_TRUE(f >= 2.0f && f <= 4.0f);
    }
}
} // namespace

namespace {
struct BaseTimer : Behaviour {
    int fired = 0;
    void Fire() { ++fired; }
};
// Adds no operation of its own, so "Fire" can be reached only through the base.
struct DerivedTimer : BaseTimer {};

TEST(Registry, ADerivedTypeCallsTheOperationsOfItsRegisteredBase) {
    ComponentRegistry& registry = ComponentRegistry::Get();
    registry.Add<BaseTimer>("BaseTimer").Action("Fire", &BaseTimer::Fire);
    registry.Add<DerivedTimer>("DerivedTimer");
    // Both types are registered by now; this link lets a name that DerivedTimer lacks be looked up
    // in BaseTimer.
    registry.Inherit<DerivedTimer, BaseTimer>();
    TestWorld world;
    world.Load(R"({"objects": [{"name": "T", "components": [{"type": "DerivedTimer"}]}]})");
    DerivedTimer& timer = world.Get<DerivedTimer>("T");
    timer.Invoke("Fire", 0.0f);
    world.Frame();
    EXPECT_EQ(timer.fired, 1);
}
} // namespace

// The scheduler on its own, with frames of any length, so that calls asked for with different
// delays fall due in the same frame.
namespace {
// Holds a clock, a scheduler and a log of the calls that ran, with no world around them, so a test
// alone decides how far time moves.
class DelayedCalls : public ::testing::Test {
protected:
    // The call logs its own name, which is copied into it because it may run long after the
    // argument is gone. An interval of 0 means that it runs once.
    void Invoke(const Handled& owner, const std::string& name, double delay, double interval = 0.0) {
        scheduler.Invoke(
            owner, name, [this, name] { ran.push_back(name); }, delay, interval, time);
    }
    // Time moves first and the due calls run after it, so a call is measured against the end of
    // the frame: with a frame of 1.0 s, a delay of 0.9 s is already due.
    void Frame(double seconds) {
        time.BeginFrame(Time::ToTicks(seconds));
        scheduler.RunDue(time);
    }
    Time time;
    Scheduler scheduler;
    std::vector<std::string> ran;
};

TEST_F(DelayedCalls, CallsDueInOneFrameRunInTheOrderTheyWereAskedForWhateverTheirDelays) {
    const Handled a, b;
    // The first three fall due within the first second and run in the order asked for, not by
    // delay; the one at 1.5 s waits for the frame that ends at 2.0 s.
    Invoke(a, "late", 0.9);
    Invoke(b, "early", 0.1);
    Invoke(a, "middle", 0.5);
    Invoke(b, "next frame", 1.5);
    Frame(1.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"late", "early", "middle"}));
    Frame(1.0);
    EXPECT_EQ(ran.back(), "next frame");
    EXPECT_EQ(ran.size(), 4u);
}

TEST_F(DelayedCalls, ARepeatingCallKeepsItsPlaceAmongCallsAskedForLater) {
    const Handled owner;
    Invoke(owner, "every 0.3 s", 0.3, 0.3);
    Invoke(owner, "once at 0.5 s", 0.5);
    // The three frames end at 0.4, 0.8 and 1.2 s, so the single call for 0.5 s falls into the
    // second.
    Frame(0.4); // only the repeating one
    Frame(0.4); // both: the repeating one was asked for first
    Frame(0.4); // the repeating one once a frame, however far behind it is
    EXPECT_EQ(ran, (std::vector<std::string>{"every 0.3 s", "every 0.3 s", "once at 0.5 s", "every 0.3 s"}));
}

TEST_F(DelayedCalls, ACallCancelledByAnEarlierCallInTheSameFrameDoesNotRun) {
    const Handled canceller, victim;
    // Asked for first, so it runs first in its frame and can still stop the victim's call at 0.2
    // s, due in that same frame. It goes straight to the scheduler and leaves no entry in the log.
    scheduler.Invoke(
        canceller, "cancel", [&] { scheduler.CancelInvokesOf(victim.Id()); }, 0.1, 0.0, time);
    Invoke(victim, "cancelled", 0.2);
    Invoke(victim, "cancelled too", 5.0, 1.0);
    Invoke(canceller, "kept", 0.3);
    Frame(1.0);
    // Goes past the 5 s at which the victim's repeating call would have started, to show that it
    // was cancelled as well.
    Frame(10.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"kept"}));
}

TEST_F(DelayedCalls, ACallMayAskForAnotherThatWaitsForTheNextFrameAndMayCancelItself) {
    const Handled asker, asked, stopper;
    // Runs in the frame ending at 0.2 s; the call it asks for has no delay, yet must wait for the
    // frame ending at 0.4 s, or a call that asks for itself could keep one frame going without
    // end.
    scheduler.Invoke(
        asker, "asks", [&] { Invoke(asked, "asked, no delay", 0.0); }, 0.1, 0.0, time);
    scheduler.Invoke(
        stopper, "stops itself",
        [&] {
            ran.push_back("stops itself");
            // Cancels a repeating call from inside its own run, so the scheduler must not put it
            // back afterwards; the two later frames would show it again.
            scheduler.CancelInvokesOf(stopper.Id());
        },
        0.1, 0.1, time);
    Frame(0.2);
    EXPECT_EQ(ran, (std::vector<std::string>{"stops itself"}));
    Frame(0.2);
    Frame(0.2);
    EXPECT_EQ(ran, (std::vector<std::string>{"stops itself", "asked, no delay"}));
}

TEST_F(DelayedCalls, ACallWhoseOwnerIsGoneNeverRuns) {
    auto owner = std::make_unique<Handled>();
    Invoke(*owner, "orphan", 0.1);
    Invoke(*owner, "orphan repeating", 0.1, 0.1);
    // The calls hold the fixture, not the owner, so if one did run it would simply appear in the
    // log.
    owner.reset(); // gone without its calls being cancelled
    const Handled other;
    Invoke(other, "other", 0.1);
    Frame(0.5);
    Frame(0.5);
    EXPECT_EQ(ran, (std::vector<std::string>{"other"}));
}

TEST_F(DelayedCalls, ManyCancelledCallsFarAheadLeaveTheRestOnTime) {
    // cancelling often makes the scheduler drop what the cancelled calls left behind
    const Handled keeper;
    Invoke(keeper, "on time", 2.0);
    for (int i = 0; i < 500; ++i) {
        const Handled passer;
        // Due between 1000 and 1499 s, with odd turns repeating and even turns running once, so
        // both sorts are cancelled in bulk.
        Invoke(passer, "never", 1000.0 + i, i % 2 ? 1.0 : 0.0);
        scheduler.CancelInvokesOf(passer.Id());
    }
    Invoke(keeper, "repeating", 0.5, 1.0);
    Frame(1.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"repeating"}));
    Frame(1.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"repeating", "on time", "repeating"}));
    // Takes the clock to 2002 s, past the time of the last cancelled call, so a survivor would run
    // here. The repeating call still runs just once in this frame, however many intervals it
    // spans.
    Frame(2000.0);
    Frame(1.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"repeating", "on time", "repeating", "repeating", "repeating"}));
}
} // namespace
