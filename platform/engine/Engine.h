// platform/engine/Engine.h — the frame loop and the services every component can reach.
//
// One frame, in this fixed order:
//  1. start steps of components created since the last frame (a scene load ran all creation
//     steps, then all enable steps, before this)
//  2. input is read (pointer press, pointer position, back key; modal overlays take them first)
//  3. physics: while the accumulator holds a 0.02 s step: physics ticks, one step, its contacts
//  4. frame ticks
//  5. routines, delayed calls and delayed destructions that are due
//  6. late ticks
//  7. draw (culling hook, then culling and drawing) — headless: the culling hook only
//  8. end of frame: pending destructions, then a requested scene load
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"

class AdsClient;
class AudioSystem;
class LeaderboardClient;
class PhysicsBackend;
class RenderSystem;
class SettingsStore;
class UISystem;

class Engine {
public:
    // Builds the scene for a load of the given index; index 0 is the game's one scene.
    using SceneBuilder = std::function<void(Engine&, int index)>;

    // The physics backend is the app's choice (Bullet); the engine only talks to it.
    explicit Engine(std::unique_ptr<PhysicsBackend> physicsBackend);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // services
    Scene& GetScene() { return *scene; }
    Time& GetTime() { return time; }
    Random& GetRandom() { return random; }
    Log& GetLog() { return log; }
    Input& GetInput() { return input; }
    Physics& GetPhysics() { return *physics; }
    Scheduler& GetScheduler() { return scheduler; }
    AudioSystem& GetAudio() { return *audio; }
    UISystem& GetUI() { return *ui; }
    RenderSystem& GetRender() { return *render; }
    SettingsStore& GetSettings() { return *settings; }
    LeaderboardClient& GetLeaderboard() { return *leaderboard; }
    AdsClient& GetAds() { return *ads; }

    // replacing services (the runner and tests do this before the first load)
    void SetSettings(std::unique_ptr<SettingsStore> store);
    void SetLeaderboard(std::unique_ptr<LeaderboardClient> client);
    void SetAds(std::unique_ptr<AdsClient> client);
    void SetSceneBuilder(SceneBuilder builder) { sceneBuilder = std::move(builder); }

    // scene loads and quitting; both take effect at the end of the frame
    void LoadScene(int index);
    void LoadSceneNow(int index); // for the first load, before any frame
    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }
    int SceneLoadCount() const { return sceneLoads; }

    // What the last frame's physics steps took: how many ran and their wall time (pushing code's
    // changes into the simulation, the steps and the write-back; not the physics ticks or
    // contact hooks). Benchmarks set the rest of the frame against it.
    int LastPhysicsSteps() const { return lastPhysicsSteps; }
    double LastPhysicsSeconds() const { return lastPhysicsSeconds; }

    // Called after every frame's end-of-frame step (dumps, statistics, test probes).
    std::function<void(Engine&)> afterFrame;

protected: // for the host that runs the engine (EngineHost), never for components
    // Runs one frame of the given real duration (the headless runner: 1/30 s).
    void RunFrame(std::int64_t realFrameTicks = Time::kTicksPerSecond / 30);
    // The normal end of a run: quit hooks, then the store is flushed.
    void Shutdown();

private:
    void RunPhysics();
    void DeliverContacts();
    void EndOfFrame();

    Time time;
    Random random;
    Log log;
    Input input;
    Scheduler scheduler;
    std::unique_ptr<Physics> physics;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<UISystem> ui;
    std::unique_ptr<RenderSystem> render;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<LeaderboardClient> leaderboard;
    std::unique_ptr<AdsClient> ads;
    SceneBuilder sceneBuilder;
    int pendingLoad = -1;
    int sceneLoads = 0;
    int lastPhysicsSteps = 0;
    double lastPhysicsSeconds = 0.0;
    bool quitRequested = false;
    bool shutDown = false;
};
