// bench/HeadlessGameBench.cpp — whole autoplayed games headless, as `pullstar --headless
// --autoplay --games 1` plays them (bench/BotGame.h: launch, the bot's game from the menu, the
// reload), seeds 1 to 20. Reported: the game's time (its frames at 1/30 s) over the wall time,
// with the explosions setting on and off.
//
// Targets: at least 150 x real time with debris, 600 x with the explosions setting off.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchScene.h"
#include "bench/BotGame.h"

namespace {

void HeadlessGame(benchmark::State& state) {
    const bool explosions = state.range(0) != 0;
    unsigned long long seed = 0;
    double gameSeconds = 0.0, wallSeconds = 0.0;
    long long frames = 0;
    for (auto _ : state) {
        RunOptions options;
        options.settingsToSet = {explosions ? "explosions=1" : "explosions=0"};
        bench::BotGame run;
        const double wall = bench::Seconds([&] { run = bench::PlayBotGame(++seed, options); });
        state.SetIterationTime(wall);
        wallSeconds += wall;
        gameSeconds += double(run.frames) / 30.0;
        frames += run.frames;
    }
    state.counters["game/wall"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0.0;
    state.counters["frames/game"] = double(frames) / double(state.iterations());
    state.SetLabel(std::string(explosions ? "debris on" : "explosions setting off") + ", seeds 1.." +
                   std::to_string(seed));
}
BENCHMARK(HeadlessGame)
    ->ArgName("explosions")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace

BENCHMARK_MAIN();
