// tests/support/TestWorld.cpp
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "app/GameSetup.h"
#include "game/GameComponents.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/StateDump.h"
#include "platform/ui/UIElement.h"

TestWorld::TestWorld() : engine(MakeBulletBackend()) {
    RegisterGameComponents(ComponentRegistry::Get());
    auto store = std::make_unique<MemorySettingsStore>();
    // The engine takes ownership of the store on the next line; this plain pointer is kept so
    // tests can still reach it through Settings().
    settings = store.get();
    engine.SetSettings(std::move(store));
    // A fixed seed makes the random draws repeat from run to run.
    engine.GetRandom().Seed(1);
    // The observer is shared by the process and captures this world, so the destructor must put
    // the previous one back. Worlds that overlap must therefore end in reverse order of creation.
    // Each line is recorded even when it is expected; only an unexpected one fails the test.
    previousObserver = NamedCall::SetObserver([this](const std::string& line) {
        unresolvedCalls.push_back(line);
        if (!unresolvedExpected) {
            ADD_FAILURE() << line;
        }
    });
}

TestWorld::~TestWorld() {
    NamedCall::SetObserver(std::move(previousObserver));
}

namespace {
std::string& SourceRoot() {
    // Starts as the source directory set at build time; UseSourceRoot replaces it for every later
    // SourcePath call in the process.
    static std::string root = PULLSTAR_SOURCE_DIR;
    return root;
}
} // namespace

std::string TestWorld::SourcePath(const std::string& relative) {
    return SourceRoot() + "/" + relative;
}

void TestWorld::UseSourceRoot(const std::string& root) {
    SourceRoot() = root;
}

void TestWorld::Fail(const std::string& why) {
    throw std::runtime_error("TestWorld: " + why);
}

void TestWorld::Load(const std::string& sceneJson) {
    auto sounds = std::make_shared<SoundLibrary>(SourcePath("assets/sounds"));
    loader = std::make_shared<SceneLoader>(SceneLoader::FromText(
        sceneJson, "test scene", [sounds](const std::string& name) { return sounds->Get(name); }));
    // The builder holds its own share of the loader, so it stays usable when a later load replaces
    // the member.
    const std::shared_ptr<SceneLoader> l = loader;
    engine.SetSceneBuilder([l](Engine& e, int index) {
        // The text describes a single scene, so any index but 0 builds nothing.
        if (index == 0) {
            l->Build(e);
        }
    });
    engine.LoadSceneNow(0);
}

void TestWorld::LoadGameScene() {
    loader = SetUpGame(engine, SourcePath("assets/scenes/game.json"), SourcePath("assets"));
    engine.LoadSceneNow(0);
}

void TestWorld::Frames(int count) {
    for (int i = 0; i < count; ++i) {
        engine.RunFrame();
    }
}

void TestWorld::Seconds(double seconds) {
    // Rounds to the nearest frame: 0.5 s gives 15 frames, 0.04 s gives 1 (from 1.2), and 0.01 s
    // gives none (from 0.3).
    Frames(static_cast<int>(std::llround(seconds * 30.0)));
}

bool TestWorld::RunUntil(const std::function<bool()>& test, int maxFrames) {
    // The test is asked before each frame, so no frame runs when it already holds.
    for (int i = 0; i < maxFrames; ++i) {
        if (test()) {
            return true;
        }
        engine.RunFrame();
    }
    // Looks once more, since the last frame may have made it true.
    return test();
}

void TestWorld::Tap(float x, float y) {
    // The press is only queued; a frame has to run before the game can react to it.
    engine.Feed().QueuePress({x, y});
}

void TestWorld::TapWorld(const Vector3& point) {
    // The point is projected through the main camera as it stands now, so a camera that moves
    // before the next frame does not shift the press.
    const Camera* camera = engine.GetRender().MainCamera(engine.GetScene());
    if (!camera) {
        Fail("no camera to tap through");
    }
    const auto screen = camera->WorldToScreenPoint(point);
    if (!screen) {
        Fail("world point behind the camera");
    }
    engine.Feed().QueuePress(*screen);
}

void TestWorld::Press(const std::string& controlName) {
    const UIElement& element = Get<UIElement>(controlName);
    // Aims at the centre of the control's present screen rectangle; a missing control or component
    // throws in Get.
    engine.Feed().QueuePress(element.ScreenRect().Center());
}

void TestWorld::Back() {
    engine.Feed().QueueBack();
}

Object& TestWorld::Get(const std::string& name) {
    // A name starting with "/" or "@" is looked up as a path, anything else as a plain object
    // name.
    Object* o = name.starts_with("/") || name.starts_with("@") ? engine.GetScene().FindByPath(name)
                                                               : engine.GetScene().Find(name);
    if (!o) {
        Fail("no active object named " + name);
    }
    return *o;
}

MemorySettingsStore& TestWorld::Settings() {
    return *settings;
}

std::string TestWorld::Dump() {
    return StateDump::Write(engine);
}
