// bench/SettingsStoreBench.cpp — what the settings store and the local leaderboard cost the main
// thread: a write is a transaction, a read asks the file first.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/backends/sqlite/LocalLeaderboard.h"
#include "platform/backends/sqlite/SqliteSettingsStore.h"
#include "platform/core/Time.h"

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

void Ignore(const std::string&) {}

// The volume slider dragged: one write per frame.
void SettingsWrite(benchmark::State& state) {
    ScratchDirectory dir;
    SqliteSettingsStore store(dir.Path(), Ignore);
    float volume = 0.0f;
    for (auto _ : state) {
        store.SetFloat("volume", volume += 0.001f);
    }
}
BENCHMARK(SettingsWrite);

void SettingsRead(benchmark::State& state) {
    ScratchDirectory dir;
    SqliteSettingsStore store(dir.Path(), Ignore);
    for (const char* key : {"volume", "explosions", "tutorial", "playcount", "highscore"}) {
        store.SetInt(key, 1);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetInt("playcount"));
    }
}
BENCHMARK(SettingsRead);

// The start of every scene: four defaults checked, a save, three controls loaded.
void SettingsSceneStart(benchmark::State& state) {
    ScratchDirectory dir;
    SqliteSettingsStore store(dir.Path(), Ignore);
    for (auto _ : state) {
        for (const char* key : {"volume", "explosions", "tutorial", "playcount"}) {
            if (!store.HasKey(key)) {
                store.SetInt(key, 1);
            }
        }
        store.Save();
        benchmark::DoNotOptimize(store.GetFloat("volume") + store.GetInt("explosions") +
                                 store.GetInt("tutorial"));
    }
}
BENCHMARK(SettingsSceneStart);

void SettingsOpen(benchmark::State& state) {
    ScratchDirectory dir;
    SqliteSettingsStore(dir.Path(), Ignore).SetInt("playcount", 3);
    for (auto _ : state) {
        SqliteSettingsStore store(dir.Path(), Ignore);
        benchmark::DoNotOptimize(store.GetInt("playcount"));
    }
}
BENCHMARK(SettingsOpen);

// A user's standing on a board of many local users: what a look-up answer costs.
void LeaderboardStandings(benchmark::State& state) {
    ScratchDirectory dir;
    LocalLeaderboardOptions options;
    options.signInDelay = 0.0;
    LocalLeaderboard board(dir.Path(), "me", Ignore, options);
    board.InitialiseRuntime();
    board.Update(0);
    board.Update(Time::ToTicks(0.1));
    for (int i = 0; i < state.range(0); ++i) {
        LocalLeaderboard other(dir.Path(), "user" + std::to_string(i), Ignore, options);
        other.InitialiseRuntime();
        other.Update(0);
        other.Update(Time::ToTicks(0.1));
        other.ReportScore(i, "HighScore");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.Standings("HighScore"));
    }
}
BENCHMARK(LeaderboardStandings)->Arg(10)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
