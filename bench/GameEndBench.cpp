// bench/GameEndBench.cpp — what the end of a game costs the main thread with the settings on
// disk: the final score stored and saved, the game counted, and the scene built again, whose
// storage handler checks the defaults and saves once more.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Assets.h"
#include "app/GameSetup.h"
#include "game/flow/GameManager.h"
#include "game/goals/ScoreManager.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/backends/sqlite/SqliteSettingsStore.h"
#include "platform/engine/EngineHost.h"
#include "platform/scene/Object.h"
#include "platform/services/MemorySettingsStore.h"

namespace {

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pullstar-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path); }
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

// One game ended per iteration, each with a new final score so the high score changes every time.
void EndGames(benchmark::State& state, std::unique_ptr<SettingsStore> store) {
    EngineHost engine{MakeBulletBackend()};
    engine.GetLog().KeepLines(false);
    engine.SetSettings(std::move(store));
    const std::string assets = FindAssetsDir("", "");
    const auto loader = SetUpGame(engine, assets + "/scenes/game.json", assets);
    engine.LoadSceneNow(0);
    engine.RunFrame();
    int points = 0;
    for (auto _ : state) {
        Object* manager = engine.GetScene().Find("GameManager");
        manager->GetComponent<ScoreManager>()->SetCurrentPoints(++points);
        manager->GetComponent<GameManager>()->EndGame();
        engine.RunFrame(); // the reload happens at the end of this frame
        engine.RunFrame(); // and the new scene starts
    }
    state.SetLabel("per game: two frames, one reload");
}

void GameEndOnDisk(benchmark::State& state) {
    ScratchDirectory dir;
    EndGames(state, std::make_unique<SqliteSettingsStore>(dir.Path(), [](const std::string&) {}));
}
BENCHMARK(GameEndOnDisk)->Unit(benchmark::kMillisecond);

void GameEndInMemory(benchmark::State& state) {
    EndGames(state, std::make_unique<MemorySettingsStore>());
}
BENCHMARK(GameEndInMemory)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
