// tests/support/TestWorld.h — a small world for tests: an engine with the game's components,
// a scene from inline JSON or the game's own file, frames at 1/30 s, scripted input and
// random draws, and everything the game logged.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineHost.h"
#include "platform/scene/NamedCall.h"
#include "platform/scene/Object.h"
#include "platform/services/MemorySettingsStore.h"

class SceneLoader;

class TestWorld {
public:
    TestWorld();
    ~TestWorld();

    EngineHost engine; // on the Bullet backend, as the game runs

    // scenes
    void Load(const std::string& sceneJson); // loads at once (creation and enable steps run)
    void LoadGameScene();                    // assets/scenes/game.json
    Scene& GetScene() { return engine.GetScene(); }

    // frames
    void Frame() { engine.RunFrame(); }
    void Frames(int count);
    void Seconds(double seconds); // as many 1/30 s frames as that takes
    // Runs frames until the test holds; false if it did not within maxFrames.
    bool RunUntil(const std::function<bool()>& test, int maxFrames = 3000);

    // input for the next frame
    void Tap(float x, float y);
    void TapWorld(const Vector3& point);
    void Press(const std::string& controlName);
    void Back();

    // look-ups that fail the test when missing
    Object& Get(const std::string& name);
    template <class T> T& Get(const std::string& objectName) {
        T* t = Get(objectName).GetComponent<T>();
        if (!t) {
            Fail("no such component on " + objectName);
        }
        return *t;
    }

    // what happened
    const Log& GetLog() { return engine.GetLog(); }
    bool Logged(const std::string& line) { return engine.GetLog().Contains(line); }
    int LogCount(const std::string& line) { return engine.GetLog().Count(line); }
    MemorySettingsStore& Settings();
    std::string Dump();
    // A call by operation name that finds nothing fails the test, unless the test expects them.
    void ExpectUnresolvedCalls() { unresolvedExpected = true; }
    const std::vector<std::string>& UnresolvedCalls() const { return unresolvedCalls; }

    static std::string SourcePath(const std::string& relative);
    // Where SourcePath looks from now on (a copy of the assets that another user can read).
    static void UseSourceRoot(const std::string& root);

private:
    [[noreturn]] static void Fail(const std::string& why);
    std::shared_ptr<SceneLoader> loader;
    MemorySettingsStore* settings = nullptr;
    std::vector<std::string> unresolvedCalls;
    bool unresolvedExpected = false;
    NamedCall::Observer previousObserver;
};
