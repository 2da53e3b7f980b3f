// tests/online/TwoProcessesTest.cpp — two service processes on one database, reports of the same
// players arriving through both at once: no best is ever lost.
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>

#include "online/OnlineClient.h"
#include "support/LeaderboardDatabase.h"
#include "support/OnlineService.h"

namespace {

TEST(TwoProcesses, EveryStoredBestIsTheMaximumSentThroughEither) {
    constexpr int players = 200;
    constexpr int reportsEach = 50;
    constexpr int workers = 24; // fewer than either service's threads
    LeaderboardDatabase database;
    OnlineService first(database);
    OnlineService second(database);

    std::vector<std::string> tokens;
    OnlineClient registrar(first.Url());
    for (int i = 0; i < players; ++i)
        tokens.push_back(registrar.Register("p" + std::to_string(i)));
    std::mt19937_64 random(2);
    std::vector<std::vector<long long>> sent(players);
    for (auto& scores : sent)
        for (int r = 0; r < reportsEach; ++r)
            scores.push_back(static_cast<long long>(random() % 1000000) - 1000);

    // report r of every player goes before report r + 1 of any, alternating between the processes
    std::atomic<int> next{0};
    std::mutex failures;
    std::vector<std::string> failed;
    int refusedForRate = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            OnlineClient viaFirst(first.Url());
            OnlineClient viaSecond(second.Url());
            for (int task = next++; task < players * reportsEach; task = next++) {
                const int player = task % players;
                const int report = task / players;
                OnlineClient& client = (task + report) % 2 == 0 ? viaFirst : viaSecond;
                const long long score = sent[player][report];
                OnlineAnswer answer = client.Report(tokens[player], "HighScore", score);
                while (answer.status == 429) { // the rate limit: wait as told, then send it again
                    {
                        const std::lock_guard lock(failures);
                        ++refusedForRate;
                    }
                    std::this_thread::sleep_for(
                        std::chrono::seconds(std::stoi(answer.Header("Retry-After"))));
                    answer = client.Report(tokens[player], "HighScore", score);
                }
                const bool good = answer.status == 200 && answer.body["best"].get<long long>() >= score;
                if (!good) {
                    const std::lock_guard lock(failures);
                    failed.push_back(std::to_string(answer.status) + " " + answer.body.dump());
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(failed.empty()) << failed.size() << " reports failed, the first: " << failed.front();

    const std::string stored =
        database.Sql("SELECT p.name, s.score FROM scores s JOIN players p ON p.id = s.player"
                     " WHERE s.board = 'HighScore' ORDER BY p.id");
    std::string expected;
    for (int i = 0; i < players; ++i)
        expected += (i ? "\n" : "") + ("p" + std::to_string(i)) + "|" +
                    std::to_string(*std::max_element(sent[i].begin(), sent[i].end()));
    EXPECT_EQ(stored, expected);
    // every player counted once in a coarse and once in a fine bucket, each in the right one
    EXPECT_EQ(database.Sql("SELECT string_agg(digits || ':' || total, ' ' ORDER BY digits) FROM"
                           " (SELECT digits, sum(players) AS total FROM rank_buckets"
                           "  WHERE board = 'HighScore' GROUP BY digits) AS levels"),
              "2:" + std::to_string(players) + " 4:" + std::to_string(players));
    EXPECT_EQ(database.BucketsThatDisagree(), "0");
    RecordProperty("refusedForRate", refusedForRate);
}

} // namespace
