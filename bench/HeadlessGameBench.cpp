// bench/HeadlessGameBench.cpp — whole autoplayed games headless, as `pullstar --headless
// --autoplay --games 1` plays them: each iteration builds an engine with the run's services on a
// data directory of its own (tmpfs), loads the game (its sounds synthesised afresh), and lets the
// bot play one game from the menu to the reload. Reported: the game's time (its frames at 1/30 s)
// over the wall time, with the explosions setting on and off.
//
// Targets: at least 100 x real time with debris, 500 x with the explosions setting off.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/Assets.h"
#include "app/Autoplayer.h"
#include "app/GameSetup.h"
#include "app/RunOptions.h"
#include "app/Services.h"
#include "bench/BenchScene.h"
#include "platform/backends/bullet/BulletBackend.h"

namespace {

struct GameRun {
    long long frames = 0;
    int score = 0;
};

// One game of the bot on seed `seed`, from launch to the end of the frame that reloads the scene.
GameRun PlayOneGame(unsigned long long seed, bool explosions) {
    std::string pattern =
        (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::string("/tmp")) +
        "/pullstar-bench-XXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern.data());
    GameRun run;
    {
        EngineHost engine{MakeBulletBackend()};
        engine.GetRandom().Seed(seed);
        engine.GetLog().KeepLines(false);
        RunOptions options;
        options.dataDir = dir.string();
        options.player = "bench";
        options.settingsToSet = {"tutorial=0", explosions ? "explosions=1" : "explosions=0"};
        InstallServices(engine, options);
        const std::string assets = FindAssetsDir("", "");
        const auto loader = SetUpGame(engine, assets + "/scenes/game.json", assets);
        Autoplayer bot(engine, seed, 1);
        engine.GetLog().SetSink([&bot](const Log::Line& line) { bot.OnLogLine(line.text); });
        engine.LoadSceneNow(0);
        while (!engine.QuitRequested()) {
            bot.BeforeFrame();
            engine.RunFrame();
            bot.AfterFrame();
        }
        engine.Shutdown();
        run.frames = engine.GetTime().FrameCount();
        run.score = bot.Finished().empty() ? 0 : bot.Finished().front().score;
    }
    std::filesystem::remove_all(dir);
    return run;
}

void HeadlessGame(benchmark::State& state) {
    const bool explosions = state.range(0) != 0;
    unsigned long long seed = 0;
    double gameSeconds = 0.0, wallSeconds = 0.0;
    long long frames = 0;
    for (auto _ : state) {
        GameRun run;
        const double wall = bench::Seconds([&] { run = PlayOneGame(++seed, explosions); });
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
