// The shortcuts that keep a busy frame cheap must not change what a frame does: which hooks a
// type is called for, the typed lists the per-frame systems read, the start steps that wait for
// an activation, and world poses under holders standing at the origin.
#include <gtest/gtest.h>

#include "platform/scene/Behaviour.h"
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "support/Probe.h"
#include "support/TestWorld.h"

namespace {

// Plain overrides nothing, so its expected hook mask is 0. The classes after it vary how a hook is
// overridden: protected, inherited from a base, or public. Detection must give the right mask in
// each of these cases.
class Plain : public Component {};
class Ticking : public Behaviour {
protected:
    // Being protected, this override cannot be named from outside the class, as in &Ticking::Tick,
    // yet it must still be found.
    void Tick() override { ++ticks; }

public:
    int ticks = 0;
};
// Declares nothing itself: its Tick is the one in Ticking, so a check of the class's own members
// alone would miss it.
class TickingByBase : public Ticking {};
class Late : public Behaviour {
public:
    void LateTick() override {} // public override
};
class Physical : public Behaviour {
protected:
    void PhysicsTick() override {}
};

// One row of the hook table. The function pointer lets rows about different types share one loop,
// and the registry is asked only when the row is checked.
struct HookCase {
    const char* type;
    unsigned expected;
    unsigned (*hooks)();
};

// Looks T up by its typeid and reads the mask straight from the result, so T must have been added
// to the registry before this is called.
template <class T> unsigned HooksOf() {
    ComponentRegistry& registry = ComponentRegistry::Get();
    return registry.Find(typeid(T))->phaseHooks;
}

// The whole mask is compared, so a hook reported in excess fails just as a missing one does: Late
// must give kLateTickHook and nothing else.
TEST(FrameShortcuts, ATypeIsCalledForExactlyTheHooksItOrABaseOverrides) {
    ComponentRegistry& registry = ComponentRegistry::Get();
    registry.Add<Plain>("ShortcutPlain");
    registry.Add<Ticking>("ShortcutTicking");
    registry.Add<TickingByBase>("ShortcutTickingByBase");
    registry.Add<Late>("ShortcutLate");
    registry.Add<Physical>("ShortcutPhysical");
    const HookCase cases[] = {
        {"no override", 0u, &HooksOf<Plain>},
        {"protected Tick", ComponentRegistry::kTickHook, &HooksOf<Ticking>},
        {"Tick through its base", ComponentRegistry::kTickHook, &HooksOf<TickingByBase>},
        {"public LateTick", ComponentRegistry::kLateTickHook, &HooksOf<Late>},
        {"PhysicsTick", ComponentRegistry::kPhysicsTickHook, &HooksOf<Physical>},
    };
    for (const HookCase& c : cases) {
        EXPECT_EQ(c.hooks(), c.expected) << c.type;
    }
}

TEST(FrameShortcuts, AnInheritedTickRunsEveryFrameAndAnUnregisteredTypeStillTicks) {
    // Added again so that this test also works when run on its own. When both tests run in one
    // process, the type is added twice under the same name.
    ComponentRegistry::Get().Add<TickingByBase>("ShortcutTickingByBase");
    Probe::Register();
    TestWorld world;
    world.Load(R"({"objects": [{"name": "A"}]})");
    auto& inherited = world.Get("A").AddComponent<TickingByBase>();
    // Local to this test and not added to the registry, so no registered mask says that it has a
    // Tick; it must be called all the same.
    class Unregistered : public Behaviour {
    protected:
        void Tick() override { ++ticks; }

    public:
        int ticks = 0;
    };
    auto& unregistered = world.Get("A").AddComponent<Unregistered>();
    world.Frames(3);
    EXPECT_EQ(inherited.ticks, 3);
    EXPECT_EQ(unregistered.ticks, 3);
}

// The list goes from 2 to 3 and back to 2. "Off" counts from the start although its object is
// inactive, so readers of the list must check activity themselves.
TEST(FrameShortcuts, TypedListsFollowCopiesDestructionsAndKeepInactiveOnes) {
    TestWorld world;
    world.Load(R"({"objects": [
        {"name": "Lamp", "components": [{"type": "MeshRenderer"}]},
        {"name": "Off", "active": false, "components": [{"type": "MeshRenderer"}]}]})");
    Scene& scene = world.GetScene();
    EXPECT_EQ(scene.ComponentsOfType<MeshRenderer>().size(), 2u);
    Object& copy = scene.Instantiate(world.Get("Lamp"));
    EXPECT_EQ(scene.ComponentsOfType<MeshRenderer>().size(), 3u);
    // A copy's component joins at the end of the list, behind those that were there before.
    EXPECT_EQ(scene.ComponentsOfType<MeshRenderer>().back(), copy.GetComponent<MeshRenderer>());
    // Destroy only marks the object, so a frame has to end before the list shrinks. The reference
    // `copy` must not be used after that frame.
    scene.Destroy(copy);
    world.Frame();
    EXPECT_EQ(scene.ComponentsOfType<MeshRenderer>().size(), 2u);
}

// Scene order decides, not the name: Spare comes before Main among the children of Rig. The test
// switches off a component first and a whole object later, as either one rules a camera out.
TEST(FrameShortcuts, TheMainCameraIsTheFirstActiveEnabledOneInSceneOrder) {
    TestWorld world;
    world.Load(R"({"objects": [
        {"name": "Rig", "children": [
          {"name": "Spare", "components": [{"type": "Camera"}]},
          {"name": "Main", "components": [{"type": "Camera"}]}]}]})");
    RenderSystem& render = world.engine.GetRender();
    Scene& scene = world.GetScene();
    EXPECT_EQ(render.MainCamera(scene), world.Get("Spare").GetComponent<Camera>());
    world.Get("Spare").GetComponent<Camera>()->SetEnabled(false);
    EXPECT_EQ(render.MainCamera(scene), world.Get("Main").GetComponent<Camera>());
    scene.FindByPath("/Rig/Spare")->GetComponent<Camera>()->SetEnabled(true);
    world.Get("Main").SetActive(false);
    EXPECT_EQ(render.MainCamera(scene), scene.FindByPath("/Rig/Spare")->GetComponent<Camera>());
}

// Actor is active itself but sits under an inactive parent, so two frames pass without a Start.
// The change of parent alone activates it, with no call to SetActive.
TEST(FrameShortcuts, AComponentMovedUnderAnActiveParentStartsInTheNextFrame) {
    Probe::Register();
    Probe::Trace().clear();
    TestWorld world;
    world.Load(R"({"objects": [
        {"name": "Stage"},
        {"name": "Wings", "active": false, "children": [
          {"name": "Actor", "components": [{"type": "Probe", "label": "actor"}]}]}]})");
    world.Frames(2);
    EXPECT_TRUE(Probe::Only("Start").empty());
    world.GetScene().FindByPath("/Wings/Actor")->SetParent(&world.Get("Stage"));
    world.Frame();
    EXPECT_EQ(Probe::Only("Start"), (std::vector<std::string>{"actor"}));
}

// The pose is given to Root, while the object named Holder keeps its untouched local pose in every
// case; `holder` is only the label shown on failure.
struct PoseCase {
    const char* holder;
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
};

TEST(FrameShortcuts, AChildsWorldPoseComposesWithItsHoldersWhetherTheyStandAtTheOriginOrNot) {
    const PoseCase cases[] = {
        {"at the origin", Vector3::Zero(), Vector3::Zero(), Vector3::One()},
        {"moved", {3, -1, 2}, Vector3::Zero(), Vector3::One()},
        {"turned", Vector3::Zero(), {0, 90, 0}, Vector3::One()},
        {"scaled", Vector3::Zero(), Vector3::Zero(), {2, 2, 2}},
    };
    for (const PoseCase& c : cases) {
        TestWorld world;
        world.Load(
            R"({"objects": [{"name": "Root", "children": [{"name": "Holder", "children": [{"name": "Child"}]}]}]})");
        Object& root = world.Get("Root");
        Object& child = *world.GetScene().FindByPath("/Root/Holder/Child");
        root.GetTransform().SetLocalPosition(c.position);
        root.GetTransform().SetLocalRotation(Quaternion::Euler(c.euler));
        root.GetTransform().SetLocalScale(c.scale);
        child.GetTransform().SetPosition({1, 2, 3});
        const Vector3 world3 = child.GetTransform().Position();
        EXPECT_NEAR(world3.x, 1.0f, 1e-5f) << c.holder;
        EXPECT_NEAR(world3.y, 2.0f, 1e-5f) << c.holder;
        EXPECT_NEAR(world3.z, 3.0f, 1e-5f) << c.holder;
        // Holder adds no offset, so the child's local position is the world point seen from Root.
        // For "moved" that is (1,2,3) - (3,-1,2) = (-2,3,1), and for "scaled" (0.5,1,1.5).
        const Vector3 expectedLocal = root.GetTransform().InverseTransformPoint({1, 2, 3});
        EXPECT_NEAR(child.GetTransform().LocalPosition().x, expectedLocal.x, 1e-5f) << c.holder;
        EXPECT_NEAR(child.GetTransform().LocalPosition().z, expectedLocal.z, 1e-5f) << c.holder;
        // moving the holder afterwards carries the child along
        root.GetTransform().SetLocalPosition(c.position + Vector3(0, 5, 0));
        // Root has no parent, so its shift of 5 is in world units whatever its turn or scale: 2 +
        // 5 = 7 in each case.
        EXPECT_NEAR(child.GetTransform().Position().y, 7.0f, 1e-5f) << c.holder;
    }
}

} // namespace

namespace {

// What a camera and a renderer keep between asks must follow every change that matters.
TEST(FrameShortcuts, CameraMatricesAndRendererBoundsFollowMovesLensesAndMeshes) {
    TestWorld world;
    world.Load(R"({"objects": [
        {"name": "Rig", "children": [{"name": "Eye", "position": [0, 10, -10], "rotation": [45, 0, 0],
          "components": [{"type": "Camera"}]}]},
        {"name": "Holder", "children": [{"name": "Box", "components": [{"type": "MeshFilter", "mesh": "cube"},
          {"type": "MeshRenderer"}]}]}]})");
    const Camera& eye = world.Get<Camera>("Eye");
    // Asks for the same point after each change, so a matrix kept from an earlier ask would show.
    // The result is dereferenced unchecked, which needs the origin to stay in front of the camera.
    const auto screenOfOrigin = [&] { return *eye.WorldToScreenPoint(Vector3::Zero()); };
    const Vector2 before = screenOfOrigin();
    // From (0,10,-10) to the origin the direction is (0,-10,10), which normalized has y = -0.707.
    EXPECT_NEAR(eye.ScreenPointToRay(before).direction.y, -std::sqrt(0.5f), 1e-3f);

    world.Get("Rig").GetTransform().SetPosition({3, 0, 0}); // the parent moves: the view does
    const Vector2 moved = screenOfOrigin();
    EXPECT_GT(before.x - moved.x, 10.0f);

    world.Get<Camera>("Eye").fieldOfView = 30.0f; // a narrower lens spreads the picture
    const Vector2 zoomed = screenOfOrigin();
    EXPECT_GT(std::fabs(zoomed.x - 640.0f), std::fabs(moved.x - 640.0f));

    const MeshRenderer& box = world.Get<MeshRenderer>("Box");
    // Asked before the holder moves, so that bounds kept from this ask would be out of date at the
    // next one.
    EXPECT_NEAR(box.WorldBounds().center.x, 0.0f, 1e-5f);
    world.Get("Holder").GetTransform().SetPosition({5, 0, 0});
    EXPECT_NEAR(box.WorldBounds().center.x, 5.0f, 1e-5f);
    world.Get("Holder").GetTransform().SetLocalScale({2, 2, 2});
    EXPECT_NEAR(box.WorldBounds().size.x, 2.0f, 1e-5f);
}

} // namespace
