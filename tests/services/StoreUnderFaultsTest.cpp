// The settings store under the faults of the machine it runs on: whole games on a read-only data
// directory and on a full disk play on with what the store holds in memory and damage nothing,
// and a process killed a hundred times in the middle of writing leaves a store that opens and
// holds, for every key, a value that was written whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>

#include "app/QuickGames.h"
#include "services/GameLaunch.h"
#include "services/ServicesTestSupport.h"

namespace {

using ::testing::IsEmpty;

// An earlier launch's store: four games played, the tutorial seen.
void StoreOfEarlierLaunch(const std::filesystem::path& dir) {
    SqliteSettingsStore store(dir, [](const std::string&) {});
    store.SetInt("playcount", 4);
    store.SetInt("tutorial", 0);
    store.SetInt("highscore", 17);
    store.Save();
}

// Two short games, then a normal quit; what the game held in memory is checked as it goes.
void TwoGamesAndAQuit(const std::filesystem::path& dir) {
    GameLaunch launch(dir);
    launch.Start();
    EXPECT_EQ(launch.store->GetInt("playcount"), 4);
    ASSERT_TRUE(quick::PlayOneGame(launch.world));
    ASSERT_TRUE(quick::PlayOneGame(launch.world));
    EXPECT_EQ(launch.store->GetInt("playcount"), 6) << "the games are counted in memory";
    launch.Quit();
    EXPECT_FALSE(launch.storeLog.empty()) << "the store says once that it cannot write";
}

TEST(StoreUnderFaults, GamesOnAReadOnlyDataDirectoryPlayOnAndLeaveTheStoreAsItWas) {
    TempDirectory dir;
    StoreOfEarlierLaunch(dir.Path());
    const std::string before = ReadFile(dir / "settings.db");
    if (!RunAsUnprivileged(dir.Path(), [&] {
            std::filesystem::permissions(dir.Path(), std::filesystem::perms(0555));
            TwoGamesAndAQuit(dir.Path());
            std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
        })) {
        return;
    }
    EXPECT_EQ(ReadFile(dir / "settings.db"), before);
    EXPECT_EQ(SqliteSettingsStore(dir.Path(), [](const std::string&) {}).GetInt("playcount"), 4);
}

TEST(StoreUnderFaults, GamesOnAFullDiskPlayOnAndTheStoreStillOpensWithWholeValues) {
    TempDirectory dir;
    StoreOfEarlierLaunch(dir.Path());
    RunInChild(
        [] {
            signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            const rlimit full{0, limit.rlim_max}; // no file may grow by a single byte
            setrlimit(RLIMIT_FSIZE, &full);
        },
        [&] { TwoGamesAndAQuit(dir.Path()); });
    std::vector<std::string> lines;
    SqliteSettingsStore after(dir.Path(), [&](const std::string& line) { lines.push_back(line); });
    EXPECT_THAT(lines, IsEmpty()) << "nothing was damaged, so nothing is set aside";
    const int playcount = after.GetInt("playcount");
    EXPECT_TRUE(playcount == 4 || playcount == 5 || playcount == 6) << playcount;
    EXPECT_EQ(after.GetInt("tutorial"), 0);
}

// A disk that fills up while the game runs, and later has room again: each write fails in between,
// and a save with nothing new to copy still succeeds. The log tells the spell once, and says the
// store is written again only once a write has been committed.
TEST(StoreUnderFaults, AFullDiskIsToldOncePerSpellAndWrittenAgainOnlyAfterACommit) {
    TempDirectory dir;
    StoreOfEarlierLaunch(dir.Path());
    RunInChild(
        [] { signal(SIGXFSZ, SIG_IGN); },
        [&] {
            std::vector<std::string> lines;
            SqliteSettingsStore store(dir.Path(), [&](const std::string& line) { lines.push_back(line); });
            const auto countOf = [&](const std::string& part) {
                return std::count_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
            };
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            const rlimit full{0, limit.rlim_max}; // no file may grow by a single byte
            setrlimit(RLIMIT_FSIZE, &full);
            for (int game = 0; game < 9; ++game) {
                store.SetInt("playcount", 5 + game);
                store.Save(); // nothing committed to copy: it succeeds all the same
                EXPECT_EQ(store.GetInt("playcount"), 5 + game) << "kept in memory";
            }
            EXPECT_EQ(countOf("cannot be written"), 1) << ::testing::PrintToString(lines);
            EXPECT_EQ(countOf("is written again"), 0) << ::testing::PrintToString(lines);
            setrlimit(RLIMIT_FSIZE, &limit); // room again
            store.SetInt("tutorial", 1);
            EXPECT_EQ(countOf("is written again"), 1) << ::testing::PrintToString(lines);
            EXPECT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
        });
    EXPECT_EQ(SqliteSettingsStore(dir.Path(), [](const std::string&) {}).GetInt("playcount"), 13)
        << "what was kept in memory reached the file once it could";
}

// --- killed while writing --------------------------------------------------------------------

constexpr std::array<const char*, 3> kKeys{"playcount", "highscore", "volume"};

// Writes every key again and again with rising values (round * 100000 + n); never returns.
[[noreturn]] void WriteForEver(const std::filesystem::path& dir, int round) {
    SqliteSettingsStore store(dir, [](const std::string&) {});
    for (int n = 0;; ++n) {
        const int value = round * 100000 + n;
        store.SetInt(kKeys[0], value);
        store.SetInt(kKeys[1], value);
        store.SetFloat(kKeys[2], float(value));
        if (n % 16 == 15) {
            store.Save();
        }
    }
}

TEST(StoreUnderFaults, AProcessKilledAHundredTimesWhileWritingLeavesWholeValues) {
    TempDirectory dir;
    std::mt19937 random(7);
    std::array<int, kKeys.size()> held{-1, -1, -1}; // what each key held after the last round
    int killedMidWrite = 0;
    for (int round = 1; round <= 100; ++round) {
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            WriteForEver(dir.Path(), round);
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 15000)(random));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        killedMidWrite += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 1 : 0;

        std::vector<std::string> lines;
        SqliteSettingsStore store(dir.Path(), [&](const std::string& line) { lines.push_back(line); });
        ASSERT_THAT(lines, IsEmpty()) << "round " << round << ": the store did not open clean";
        for (std::size_t k = 0; k < kKeys.size(); ++k) {
            const int now = store.HasKey(kKeys[k]) ? store.GetInt(kKeys[k]) : -1;
            // the old value, or one this round wrote whole (its round in the high digits)
            const bool old = now == held[k];
            const bool thisRound = now >= round * 100000 && now < (round + 1) * 100000;
            ASSERT_TRUE(old || thisRound) << "round " << round << ": " << kKeys[k] << " holds " << now;
            held[k] = now;
        }
    }
    EXPECT_EQ(killedMidWrite, 100);
}

} // namespace
