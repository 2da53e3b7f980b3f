// Lifecycle rules every component lives by: creation before start, the frame order, activity,
// destruction at the end of the frame, copies and their references, scene loads.
#include <gtest/gtest.h>

#include "platform/scene/Scene.h"
#include "support/Probe.h"
#include "support/TestWorld.h"

namespace {
using Trace = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so every test has its own world. The Probe trace
// is static and outlives them, which is why SetUp empties it.
class Lifecycle : public ::testing::Test {
protected:
    // The Probe type is registered before a test body loads a scene that names it in its JSON.
    void SetUp() override {
        Probe::Register();
        Probe::Trace().clear();
    }
    TestWorld world;
};

// B is a child of A, so the expected traces show parent before child, and what happens to A can be
// seen reaching B.
const char* kTwoProbes = R"({
  "objects": [
    {"name": "A", "components": [{"type": "Probe", "label": "a"}],
     "children": [{"name": "B", "components": [{"type": "Probe", "label": "b"}]}]}
  ]
})";

// Loading runs creation and enabling at once, and each in a pass of its own: b is created before a
// is enabled. Start waits for the first frame, where both objects start before either ticks.
TEST_F(Lifecycle, SceneLoadRunsEveryCreationStepBeforeAnyStartStep) {
    world.Load(kTwoProbes);
    EXPECT_EQ(Probe::Trace(), (Trace{"Create:a", "Create:b", "OnEnabled:a", "OnEnabled:b"}));
    world.Frame();
    EXPECT_EQ(Probe::Only("Start"), (Trace{"a", "b"}));
    const auto& t = Probe::Trace();
    const auto firstTick = std::find(t.begin(), t.end(), "Tick:a");
    const auto lastStart = std::find(t.begin(), t.end(), "Start:b");
    EXPECT_LT(lastStart, firstTick);
}

TEST_F(Lifecycle, FrameRunsPhysicsTicksThenFrameTicksThenLateTicks) {
    world.Load(kTwoProbes);
    world.Frame(); // 1/30 s holds one 0.02 s physics step
    Probe::Trace().clear();
    // The first frame left 0.0333 - 0.02 = 0.0133 s over. Adding 0.0333 gives 0.0467 s, enough for
    // two steps of 0.02 s. Each step visits both probes before the next step begins.
    world.Frame(); // the accumulator now holds two
    const Trace expected{"PhysicsTick:a", "PhysicsTick:b", "PhysicsTick:a", "PhysicsTick:b",
                         "Tick:a",        "Tick:b",        "LateTick:a",    "LateTick:b"};
    EXPECT_EQ(Probe::Trace(), expected);
}

TEST_F(Lifecycle, InactiveObjectAndItsChildrenGetNoTicksAndDisableHooksRun) {
    world.Load(kTwoProbes);
    world.Frame();
    Probe::Trace().clear();
    // The hooks run inside SetActive, with no frame needed. B is reached through its parent; its
    // own active flag is not set here.
    world.Get("A").SetActive(false);
    EXPECT_EQ(Probe::Trace(), (Trace{"OnDisabled:a", "OnDisabled:b"}));
    world.Frame();
    EXPECT_TRUE(Probe::Only("Tick").empty());
    world.GetScene().FindByPath("/A")->SetActive(true);
    EXPECT_EQ(Probe::Only("OnEnabled"), (Trace{"a", "b"}));
    EXPECT_TRUE(Probe::Only("Create").empty()) << "creation runs once";
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
    world.Load(kTwoProbes);
    world.Frame();
    Object& a = world.Get("A");
    // Handles are held beside the plain reference because they can still be tested once the
    // objects are gone, while `a` must not be touched after the frame.
    const Ref<Object> handle(a);
    const Ref<Probe> child(world.Get("B").GetComponent<Probe>());
    world.GetScene().Destroy(a);
    EXPECT_TRUE(handle) << "the handle tests true until the end of the frame";
    Probe::Trace().clear();
    world.Frame();
    EXPECT_EQ(Probe::Only("Tick"), (Trace{"a", "b"})) << "a marked object still ticks in its last frame";
    EXPECT_FALSE(handle);
    EXPECT_FALSE(child) << "descendants go with it";
    EXPECT_EQ(Probe::Only("OnDestroyed"), (Trace{"a", "b"}));
}

TEST_F(Lifecycle, DelayedDestroyCountsGameTimeAndStopsWhileFrozen) {
    world.Load(kTwoProbes);
    const Ref<Object> a(world.Get("A"));
    world.GetScene().Destroy(*a, 1.0f);
    // One second is 30 frames of 1/30 s, so after 29 the object has a single frame left to live.
    world.Frames(29);
    EXPECT_TRUE(a);
    // Frames still run at scale 0 but add no game time, so a hundred of them must not use up that
    // last frame.
    world.engine.GetTime().SetTimeScale(0.0f);
    world.Frames(100);
    EXPECT_TRUE(a);
    world.engine.GetTime().SetTimeScale(1.0f);
    world.Frame();
    EXPECT_FALSE(a) << "1.0 s at 30 frames per second ends in exactly the 30th scaled frame";
}

// The root's references lead to its own child, by object and by component, and must lead to the
// copied child in the copy. The child's reference leads to an object outside the tree, which is
// not copied.
TEST_F(Lifecycle, InstantiateRemapsReferencesInsideTheCopiedTree) {
    world.Load(R"({
      "templates": [
        {"name": "Tpl", "components": [{"type": "Probe", "label": "root", "target": "~/Child", "peer": "~/Child#Probe"}],
         "children": [{"name": "Child", "components": [{"type": "Probe", "label": "child", "target": "/Outside"}]}]}
      ],
      "objects": [{"name": "Outside"}]
    })");
    Object& tpl = *world.GetScene().FindTemplate("Tpl");
    Probe::Trace().clear();
    Object& copy = world.GetScene().Instantiate(tpl, {1, 2, 3}, Quaternion::Identity());
    EXPECT_EQ(Probe::Trace(), (Trace{"Create:root", "Create:child", "OnEnabled:root", "OnEnabled:child"}))
        << "creation and enable steps run before Instantiate returns";
    Object* copiedChild = copy.FindChild("Child");
    ASSERT_NE(copiedChild, nullptr);
    const Probe& root = *copy.GetComponent<Probe>();
    EXPECT_EQ(root.target.Get(), copiedChild);
    EXPECT_EQ(root.peer.Get(), copiedChild->GetComponent<Probe>());
    EXPECT_EQ(copiedChild->GetComponent<Probe>()->target.Get(), &world.Get("Outside"))
        << "references outside the tree keep their target";
    EXPECT_EQ(copy.GetTransform().Position(), Vector3(1, 2, 3));
    EXPECT_TRUE(tpl.IsTemplate());
    EXPECT_FALSE(copy.IsTemplate());

    Probe::Trace().clear();
    world.Frame();
    EXPECT_EQ(Probe::Only("Start"), (Trace{"root", "child"})) << "start runs before the copy's first tick";
}

// The copy takes over the template's inactive state, so Instantiate runs no hook on it. SetActive
// then creates and enables it on the spot, before any frame.
TEST_F(Lifecycle, InactiveTemplateCopiesWaitForActivationToBeCreated) {
    world.Load(
        R"({"templates": [{"name": "Bit", "active": false, "components": [{"type": "Probe", "label": "bit"}]}]})");
    Object& copy = world.GetScene().Instantiate(*world.GetScene().FindTemplate("Bit"));
    EXPECT_TRUE(Probe::Trace().empty());
    copy.SetActive(true);
    EXPECT_EQ(Probe::Trace(), (Trace{"Create:bit", "OnEnabled:bit"}));
}

TEST_F(Lifecycle, SceneLoadRebuildsEverythingButObjectsMarkedToSurvive) {
    world.Load(R"({"objects": [
      {"name": "Keeper", "components": [{"type": "Probe", "label": "keeper"}]},
      {"name": "Other", "components": [{"type": "Probe", "label": "other"}]}]})");
    world.Frame();
    Object& keeper = world.Get("Keeper");
    world.GetScene().DontDestroyOnLoad(keeper);
    const Ref<Object> keeperRef(keeper);
    const Ref<Object> otherRef(world.Get("Other"));
    Probe::Trace().clear();
    // The scene is replaced by the time the next frame is over, so the checks come after Frame().
    world.engine.LoadScene(0);
    world.Frame();
    EXPECT_TRUE(keeperRef) << "the survivor is the same object";
    EXPECT_FALSE(otherRef);
    EXPECT_EQ(world.GetScene().FindObjectsWithTag("Untagged").size(), 3u)
        << "the survivor plus a fresh copy of both";
    // This "keeper" is the fresh copy from the scene: the survivor is not created a second time,
    // and it is missing from the OnDestroyed list as well.
    EXPECT_EQ(Probe::Only("Create"), (Trace{"keeper", "other"}));
    EXPECT_EQ(Probe::Only("OnDestroyed"), (Trace{"other"}));
}

TEST_F(Lifecycle, SceneLoadPutsTheTimeScaleBackToOne) {
    world.Load(kTwoProbes);
    world.engine.GetTime().SetTimeScale(0.0f);
    world.engine.LoadScene(0);
    world.Frame();
    EXPECT_EQ(world.engine.GetTime().TimeScale(), 1.0f);
}

TEST_F(Lifecycle, HandlesStayDeadAcrossScenesAndNewObjects) {
    world.Load(kTwoProbes);
    const Ref<Object> old(world.Get("A"));
    world.engine.LoadScene(0);
    world.Frame();
    EXPECT_FALSE(old);
    // The load has removed A, so its slot may be taken by one of these new objects. The old handle
    // must not come to life with it.
    for (int i = 0; i < 50; ++i) {
        world.GetScene().CreateObject("filler");
    }
    EXPECT_FALSE(old) << "a reused slot never answers to an old handle";
}

TEST_F(Lifecycle, QuitHooksRunAtShutdown) {
    world.Load(kTwoProbes);
    world.Frame();
    // Called by hand so that the trace can be read afterwards; the world itself is destroyed only
    // after the test body.
    world.engine.Shutdown();
    EXPECT_EQ(Probe::Only("OnQuit"), (Trace{"a", "b"}));
}
} // namespace
