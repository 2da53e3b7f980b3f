// bench/FrameBench.cpp — one frame of game logic and physics, headless, in a busy moment of a
// game: the ball in play, five stars, five goals, a bomb, a goal transporter, a launcher firing,
// and the debris of two bursts (250 cubes) two seconds old, some of which run out during the timed
// frames (the label says how many were about: fewest, mean and most). Each frame is timed whole
// and its physics steps on their own (the engine times those), in the same frames.
//
// Targets: median frame at most 0.4 ms, and the frame at most 1.3 x its physics steps.
#include <benchmark/benchmark.h>

#include <algorithm>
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
    std::size_t stars = 0, goals = 0, hazards = 0, projectiles = 0;
    std::size_t fewestDebris = ~std::size_t{0}, mostDebris = 0, debrisSum = 0;
    for (auto _ : state) {
        if (left == 0) {
            game.reset(); // the old scene is freed before the new one is made
            game = bench::BusyMoment(2, kBurstAge);
            left = kWindow;
            stars = game->Count("Body");
            goals = game->Count("Goal");
            hazards = game->Count("Hazzard");
        }
        --left;
        const std::size_t debris = game->ActiveDebris();
        fewestDebris = std::min(fewestDebris, debris);
        mostDebris = std::max(mostDebris, debris);
        debrisSum += debris;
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
    const std::size_t meanDebris = frames.empty() ? 0 : (debrisSum + frames.size() / 2) / frames.size();
    state.counters["debris_mean"] = double(meanDebris);
    state.SetLabel(std::to_string(fewestDebris) + " to " + std::to_string(mostDebris) + " debris (mean " +
                   std::to_string(meanDebris) + "), " + std::to_string(stars) + " stars, " +
                   std::to_string(goals) + " goals, " + std::to_string(hazards) + " hazards, up to " +
                   std::to_string(projectiles) + " projectiles");
}
BENCHMARK(TypicalFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
