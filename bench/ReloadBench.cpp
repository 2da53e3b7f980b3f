// bench/ReloadBench.cpp — the end of a game as the player meets it: from the frame in which the
// game ends (score stored, game counted, the scene built again) to the end of the first frame of
// the new scene, with the run's own store and local leaderboard in a data directory on tmpfs
// (/dev/shm, or PULLSTAR_BENCH_DIR). The game ends with the ball in play among goals and debris.
// The store's own write latency (one transaction; a checkpoint) is a row of its own.
//
// Target: the end of a game at most 10 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Assets.h"
#include "app/GameSetup.h"
#include "app/RunOptions.h"
#include "app/Services.h"
#include "bench/BenchScene.h"
#include "game/goals/ScoreManager.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/backends/sqlite/SqliteSettingsStore.h"
#include "platform/services/SettingsStore.h"

namespace {

class TmpfsDirectory {
public:
    TmpfsDirectory() {
        const char* asked = std::getenv("PULLSTAR_BENCH_DIR");
        const std::filesystem::path base = asked ? asked
                                           : std::filesystem::exists("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "pullstar-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TmpfsDirectory() { std::filesystem::remove_all(path); }
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

// The run's services on the directory, as pullstar sets them up.
void InstallRunServices(Engine& engine, const std::filesystem::path& dir) {
    RunOptions options;
    options.dataDir = dir.string();
    options.player = "bench";
    options.settingsToSet = {"tutorial=0"};
    InstallServices(engine, options);
}

void GameEndToFirstFrame(benchmark::State& state) {
    TmpfsDirectory dir;
    EngineHost engine{MakeBulletBackend()};
    engine.GetLog().KeepLines(false);
    InstallRunServices(engine, dir.Path());
    const std::string assets = FindAssetsDir("", "");
    const auto loader = SetUpGame(engine, assets + "/scenes/game.json", assets);
    engine.LoadSceneNow(0);
    int points = 0;
    for (auto _ : state) {
        // a game under way: the ball released, goals placed, a burst of debris about
        engine.RunFrame();
        Object& manager = *engine.GetScene().Find("GameManager");
        manager.GetComponent<GameManager>()->StartGame();
        PlayerScript* ball = engine.GetScene().FindWithTag("Player")->GetComponent<PlayerScript>();
        while (!ball->isPlaying) {
            engine.RunFrame();
        }
        for (int i = 0; i < 30; ++i) {
            engine.RunFrame();
        }
        manager.GetComponent<ScoreManager>()->SetCurrentPoints(++points); // a new best every time
        const int loads = engine.SceneLoadCount();
        const double seconds = bench::Seconds([&] {
            manager.GetComponent<GameManager>()->EndGame();
            engine.RunFrame(); // the reload happens at the end of this frame
            engine.RunFrame(); // and the new scene's first frame starts it
        });
        state.SetIterationTime(seconds);
        if (engine.SceneLoadCount() != loads + 1) {
            state.SkipWithError("the scene did not reload");
            break;
        }
    }
    state.SetLabel("data directory " + dir.Path().parent_path().string());
}
BENCHMARK(GameEndToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One setting written: a transaction of its own, durable against the process being killed.
void StoreWrite(benchmark::State& state) {
    TmpfsDirectory dir;
    SqliteSettingsStore store(dir.Path(), [](const std::string&) {});
    int value = 0;
    for (auto _ : state) {
        store.SetInt("playcount", ++value);
    }
}
BENCHMARK(StoreWrite)->Unit(benchmark::kMicrosecond);

// A save: the log checkpointed into the database file, durable against a power cut.
void StoreSave(benchmark::State& state) {
    TmpfsDirectory dir;
    SqliteSettingsStore store(dir.Path(), [](const std::string&) {});
    int value = 0;
    for (auto _ : state) {
        store.SetInt("highscore", ++value);
        store.Save();
    }
    state.SetLabel("a write and its save");
}
BENCHMARK(StoreSave)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
