// bench/StarsBench.cpp — what the gravity stars cost the main thread in the game's own scene:
// whole frames with stars pulling the ball, and a tap's star placed at the cap (the copy of the
// star, its click collider and its remains made, the oldest star and its remains removed).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/Assets.h"
#include "app/GameSetup.h"
#include "game/flow/GameManager.h"
#include "game/stars/BodyManager.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/engine/EngineHost.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Object.h"

namespace {

// The game's scene as in play, with the ball held still at its spawn point so it can neither
// leave the map nor stop the run; stars see it as any ball.
std::shared_ptr<SceneLoader> StartPlaying(EngineHost& engine) {
    engine.GetLog().KeepLines(false);
    const std::string assets = FindAssetsDir("", "");
    auto loader = SetUpGame(engine, assets + "/scenes/game.json", assets);
    engine.LoadSceneNow(0);
    engine.RunFrame();
    Scene& scene = engine.GetScene();
    scene.Find("GameManager")->GetComponent<GameManager>()->playing = true;
    scene.FindWithTag("Player")->GetComponent<Rigidbody>()->isKinematic = true;
    return loader;
}

BodyManager& Manager(Engine& engine) {
    return *engine.GetScene().Find("BodyManager")->GetComponent<BodyManager>();
}

// A point on the ground, `distance` from the spawn point, the i-th of five around it.
RaycastHit GroundAround(float distance, int i) {
    const float angle = 1.2566371f * float(i % 5);
    RaycastHit hit;
    hit.point = {distance * std::cos(angle), 0.0f, distance * std::sin(angle)};
    return hit;
}

// A headless frame with `range(0)` stars standing 3 units from the ball, every one pulling it.
void FrameWithStarsPulling(benchmark::State& state) {
    EngineHost engine{MakeBulletBackend()};
    const auto loader = StartPlaying(engine);
    for (int i = 0; i < state.range(0); ++i) {
        Manager(engine).SpawnStar(GroundAround(3.0f, i));
    }
    engine.RunFrame();
    for (auto _ : state) {
        engine.RunFrame();
    }
    state.SetLabel(std::to_string(Manager(engine).GetStarCount()) + " stars" +
                   (Manager(engine).affectingPlayer ? ", holding the ball" : "") +
                   (engine.GetTime().TimeScale() == 0.0f ? " (frozen!)" : ""));
}
BENCHMARK(FrameWithStarsPulling)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

// One placement per frame on a full queue, out of the ball's reach: each frame makes one star and
// removes the oldest.
void PlaceStarAtTheCap(benchmark::State& state) {
    EngineHost engine{MakeBulletBackend()};
    const auto loader = StartPlaying(engine);
    int placed = 0;
    for (auto _ : state) {
        Manager(engine).SpawnStar(GroundAround(14.0f, placed++));
        engine.RunFrame();
    }
    state.SetLabel("per placement: one frame, " + std::to_string(Manager(engine).GetStarCount()) +
                   " stars kept");
}
BENCHMARK(PlaceStarAtTheCap)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
