// bench/HazardsBench.cpp — what the hazards cost the main thread in the game's own scene: the
// free-place search for a new hazard as the first map fills with hazards, and whole frames with
// launchers firing their pairs (up to twenty shots alive per launcher).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/Assets.h"
#include "app/GameSetup.h"
#include "game/hazards/BaseHazzard.h"
#include "game/hazards/HazzardHandler.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/engine/EngineHost.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Object.h"

namespace {

// The game's scene, loaded and started, in the main menu (the ball waits at its spawn point).
std::shared_ptr<SceneLoader> StartGameScene(EngineHost& engine) {
    engine.GetLog().KeepLines(false);
    const std::string assets = FindAssetsDir("", "");
    auto loader = SetUpGame(engine, assets + "/scenes/game.json", assets);
    engine.LoadSceneNow(0);
    engine.RunFrame();
    return loader;
}

HazzardHandler& Handler(Engine& engine) {
    return *engine.GetScene().Find("GameManager")->GetComponent<HazzardHandler>();
}

// One placement search for a bomb with `range(0)` hazards already standing on map 0.
void HazardSpawnPoint(benchmark::State& state) {
    EngineHost engine{MakeBulletBackend()};
    const auto loader = StartGameScene(engine);
    HazzardHandler& handler = Handler(engine);
    for (int i = 0; i < state.range(0); ++i) {
        handler.SpawnHazzard(11);
    }
    const Object& bomb = handler.hazzards.front()->GetObject();
    for (auto _ : state) {
        benchmark::DoNotOptimize(handler.GetSpawnPoint(bomb));
    }
    state.SetLabel(std::to_string(state.range(0)) + " hazards standing");
}
BENCHMARK(HazardSpawnPoint)->Arg(0)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

// A headless frame with `range(0)` launchers placed on map 0, after they have fired for 12 s.
void FrameWithLaunchers(benchmark::State& state) {
    EngineHost engine{MakeBulletBackend()};
    const auto loader = StartGameScene(engine);
    Scene& scene = engine.GetScene();
    const Object& launcher = Handler(engine).hazzards.back()->GetObject();
    Object& root = *scene.Find("GameManager");
    // held still, so the shots' knock-back never carries it off the map and ends the game
    scene.FindWithTag("Player")->GetComponent<Rigidbody>()->isKinematic = true;
    for (int i = 0; i < state.range(0); ++i) {
        const float x = -15.0f + 30.0f * static_cast<float>(i) / static_cast<float>(state.range(0));
        scene.Instantiate(launcher, {x, 1.45f, -15.0f}, Quaternion::Identity(), &root);
    }
    for (int i = 0; i < 360; ++i) {
        engine.RunFrame();
    }
    for (auto _ : state) {
        engine.RunFrame();
    }
    state.SetLabel(std::to_string(scene.FindObjectsWithTag("Hazzard").size()) + " launchers, " +
                   std::to_string(scene.FindObjectsWithTag("Projectile").size()) + " projectiles alive");
}
BENCHMARK(FrameWithLaunchers)->Arg(0)->Arg(4)->Arg(12)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
