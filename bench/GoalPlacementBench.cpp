// bench/GoalPlacementBench.cpp — what placing a goal costs on the game's own maps: a search that
// finds a place on each map, and one that tries all 3000 candidates and fails, which has to fit
// inside one frame (1/30 s) because it runs within the call that asks for the place.
#include <benchmark/benchmark.h>

#include <string>

#include "app/Assets.h"
#include "app/GameSetup.h"
#include "game/goals/SpawnPointSearch.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/engine/EngineHost.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Object.h"

namespace {

struct GameScene {
    EngineHost engine{MakeBulletBackend()};
    std::shared_ptr<SceneLoader> loader;

    GameScene() {
        engine.GetLog().KeepLines(false);
        const std::string assets = FindAssetsDir("", "");
        loader = SetUpGame(engine, assets + "/scenes/game.json", assets);
        engine.LoadSceneNow(0);
        engine.RunFrame();
    }
    Object& Map(int index) { return *engine.GetScene().Find("Map" + std::to_string(index)); }
    const Object& Goal() { return *engine.GetScene().FindTemplate("Goal"); }
};

// A goal's place on map N (0 to 3); the harder maps reject more candidates over their gaps.
void GoalPlaceFound(benchmark::State& state) {
    GameScene game;
    Object& map = game.Map(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpawnPointSearch(map, game.Goal(), [] {}).Find());
    }
}
BENCHMARK(GoalPlaceFound)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The spawn area lifted 52 above its ground: every candidate fails the ground test.
void GoalPlaceFailed(benchmark::State& state) {
    GameScene game;
    Object& map = game.Map(0);
    map.FindChild("SpawnArea")->GetTransform().SetPosition({0, 53, 0});
    int failures = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpawnPointSearch(map, game.Goal(), [&] { ++failures; }).Find());
    }
    state.counters["candidates"] = SpawnPointSearch::kMaxAttempts;
    state.SetLabel(failures > 0 ? "every search failed" : "a search succeeded?");
}
BENCHMARK(GoalPlaceFailed)->Unit(benchmark::kMillisecond);

// Failing on a crowded map: every candidate finds ground but touches a goal, so each one costs a
// ray and a sphere query with its tag checks.
void GoalPlaceFailedCrowded(benchmark::State& state) {
    GameScene game;
    Object& map = game.Map(0);
    Object& wall = game.engine.GetScene().CreateObject("Crowd");
    wall.tag = "Goal";
    wall.GetTransform().SetPosition({0, 1, 0});
    wall.AddComponent<BoxCollider>().size = {40, 1, 40};
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpawnPointSearch(map, game.Goal(), [] {}).Find());
    }
}
BENCHMARK(GoalPlaceFailedCrowded)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
