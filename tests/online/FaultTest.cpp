// tests/online/FaultTest.cpp — PostgreSQL going away and coming back under load: the service
// answers 503 while it is gone, says so once, and serves again without a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "online/OnlineClient.h"
#include "support/LeaderboardDatabase.h"
#include "support/OnlineService.h"
#include "support/WaitFor.h"

namespace {

// Runs the real service against a database that is stopped and started again while eight threads
// keep reading from it. The threads only count their answers in atomics, and the main thread polls
// those counts to decide when each phase has reached every loader: served, refused, served again.
// Only after the threads are joined are the totals and the service's log judged. A second test
// starts the service with the database already stopped and reads its exit code and output.
int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    // The search resumes one character after the last match, so overlapping matches count too:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(DatabaseRestart, AnswersUnavailableWhileDownThenRecoversWithoutARestart) {
    constexpr int loaders = 8;
    LeaderboardDatabase database;
    OnlineService service(database);
    OnlineClient client(service.Url());
    std::vector<std::string> tokens;
    for (int i = 0; i < loaders; ++i)
        tokens.push_back(client.Register("load" + std::to_string(i)));

    // load on every pooled connection the whole time; each loader counts what it was answered
    struct Seen {
        std::atomic<int> answered{0};
        std::atomic<int> unavailable{0};
        std::atomic<int> servedAfterRecovery{0};
    };
    std::array<Seen, loaders> seen;
    // The main thread steers the loaders through these flags, so they are atomic like the
    // counters.
    std::atomic<bool> running{true};
    std::atomic<bool> recovered{false};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> load;
    for (int i = 0; i < loaders; ++i) {
        load.emplace_back([&, i] {
            OnlineClient own(service.Url());
            for (int n = 0; running; ++n) {
                // Read before the request goes out, so an answer counts as served after recovery
                // only if its request began after the flag was set.
                const bool afterRecovery = recovered;
                const OnlineAnswer answer = n % 2 ? own.Top("HighScore") : own.Mine(tokens[i], "HighScore");
                ++seen[i].answered;
                // A 404 also counts as served below: the loaders' players may have no score, and
                // the service needs the database to know that.
                if (answer.status == 503)
                    ++seen[i].unavailable;
                else if (answer.status == 200 || answer.status == 404)
                    seen[i].servedAfterRecovery += afterRecovery ? 1 : 0;
                else
                    ++unexpected;
            }
        });
    }
    // Takes a pointer to one of the counters and returns a predicate for WaitFor, true once that
    // counter is above zero for all loaders. The pointer is copied into the inner lambda because
    // it outlives this call.
    const auto every = [&](auto Seen::*count) {
        return [&, count] {
            return std::all_of(seen.begin(), seen.end(), [&](const Seen& one) { return (one.*count) > 0; });
        };
    };
    // Each loader must have had an answer before the stop, so the outage meets connections already
    // in use.
    ASSERT_TRUE(WaitFor(every(&Seen::answered)));
    database.Stop();
    const OnlineAnswer health = client.Health();
    EXPECT_EQ(health.status, 503);
    const OnlineAnswer report = client.Report(tokens[0], "HighScore", 5);
    EXPECT_EQ(report.status, 503);
    EXPECT_EQ(report.Header("Retry-After"), "1");
    EXPECT_EQ(client.Top("HighScore").status, 503);
    EXPECT_EQ(client.RegisterAnswer("While down").status, 503);
    // until the database's absence has reached every connection in use
    EXPECT_TRUE(WaitFor(every(&Seen::unavailable)));

    database.Start();
    EXPECT_TRUE(WaitFor([&] { return client.Health().status == 200; }));
    recovered = true;
    // every loader's connection serves again, not only the one that noticed first
    EXPECT_TRUE(WaitFor(every(&Seen::servedAfterRecovery)));
    // The loaders loop until this is cleared, so it must come before the joins. They use seen and
    // tokens by reference and must end before those go.
    running = false;
    for (auto& thread : load)
        thread.join();

    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(client.Report(tokens[0], "HighScore", 7).body["best"], 7);
    EXPECT_EQ(client.Mine(tokens[0], "HighScore").status, 200);
    const std::string log = service.Log();
    // Eight loaders and the client all met the outage, yet it is logged once, and so is the
    // recovery.
    EXPECT_EQ(Occurrences(log, "pullstar-leaderboard: cannot reach the database: "), 1) << log;
    EXPECT_EQ(Occurrences(log, "pullstar-leaderboard: the database answers again"), 1) << log;
    EXPECT_TRUE(service.IsRunning());
}

TEST(DatabaseRestart, ServiceRefusesToStartWithoutADatabaseInOneLine) {
    LeaderboardDatabase database;
    database.Stop();
    // Port 0 lets the system choose a free port, so a port in use cannot be the cause of the
    // failure.
    const auto [exitCode, log] =
        OnlineService::RunToEnd({"--listen", "127.0.0.1:0", "--database", database.ConnectionString()});
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(log.starts_with("pullstar-leaderboard: cannot reach the database: ")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

} // namespace
