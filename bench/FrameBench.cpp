// bench/FrameBench.cpp — one frame of game logic and physics, headless, in a busy moment of a
// game: the ball in play, five stars, five goals, a bomb, a goal transporter, a launcher firing,
// and 250 debris cubes from two bursts a few seconds old. Each frame is timed whole and its
// physics steps on their own (the engine times those), in the same frames.
//
// Targets: median frame at most 0.5 ms, and the frame at most 1.3 x its physics steps.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/BenchScene.h"

namespace {

constexpr int kWindow = 45;   // frames measured in each freshly built scene (1.5 s of play)
constexpr int kBurstAge = 60; // the debris is 2 s old: 249 of the 250 cubes are still about

void TypicalFrame(benchmark::State& state) {
    std::unique_ptr<bench::GameScene> game;
    int left = 0;
    std::vector<double> frames;
    std::vector<double> physics;
    std::size_t debris = 0, stars = 0, goals = 0, hazards = 0, projectiles = 0;
    for (auto _ : state) {
        if (left == 0) {
            game.reset(); // the old scene is freed before the new one is made
            game = bench::BusyMoment(2, kBurstAge);
            left = kWindow;
            debris = game->ActiveDebris();
            stars = game->Count("Body");
            goals = game->Count("Goal");
            hazards = game->Count("Hazzard");
        }
        --left;
        EngineHost& engine = game->engine;
        const double seconds = bench::Seconds([&] { engine.RunFrame(); });
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
        physics.push_back(engine.LastPhysicsSeconds());
        projectiles = std::max(projectiles, game->Count("Projectile"));
    }
    double frameSum = 0, physicsSum = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frameSum += frames[i];
        physicsSum += physics[i];
    }
    state.counters["median_us"] = bench::Median(frames) * 1e6;
    state.counters["physics_us"] = bench::Median(physics) * 1e6;
    state.counters["frame/physics"] = physicsSum > 0 ? frameSum / physicsSum : 0.0;
    state.SetLabel(std::to_string(debris) + " debris, " + std::to_string(stars) + " stars, " +
                   std::to_string(goals) + " goals, " + std::to_string(hazards) + " hazards, up to " +
                   std::to_string(projectiles) + " projectiles");
}
BENCHMARK(TypicalFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
