// tests/online/RankTest.cpp — the ranks the service answers agree with a plain count over the whole
// board, across the buckets it counts players in, for scores of every size and sign.
#include <gtest/gtest.h>
#include <random>

#include "online/OnlineClient.h"
#include "support/LeaderboardDatabase.h"
#include "support/OnlineService.h"

namespace {

class Ranks : public testing::Test {
protected:
    LeaderboardDatabase database;
    OnlineService service{database};
    OnlineClient client{service.Url()};

    // the rank by its definition: one plus every player with a better score, or the same score
    // reached earlier
    long CountedRank(long long player, const std::string& board) {
        return std::stol(database.Sql(
            "SELECT 1 + count(*) FROM scores o, scores me WHERE me.board = '" + board +
            "' AND me.player = " + std::to_string(player) +
            " AND o.board = me.board AND (o.score > me.score OR "
            "(o.score = me.score AND (o.achieved_at, o.player) < (me.achieved_at, me.player)))"));
    }

    // every bucket's count equals the players whose best lies in it
    void ExpectBucketsAgree() {
        EXPECT_EQ(database.BucketsThatDisagree(), "0");
        EXPECT_EQ(database.Sql("SELECT count(*) FROM score_buckets WHERE players < 0"), "0");
    }
};

TEST_F(Ranks, BucketsHoldScoresOfOneSignLengthAndFirstThreeDigits) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"0", "0|0"},
        {"999", "999|999"},
        {"1000", "1000|1009"},
        {"1019", "1010|1019"},
        {"123456", "123000|123999"},
        {"-1", "-1|-1"},
        {"-1000", "-1000|-1000"},
        {"-1001", "-1010|-1001"},
        {"-123456", "-124000|-123001"},
        {"9223372036854775807", "9220000000000000000|9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808|-9220000000000000001"},
    };
    for (const auto& [score, bucket] : table)
        EXPECT_EQ(database.Sql("SELECT score_bucket(" + score + "), score_bucket_end(" + score + ")"), bucket)
            << score;
}

TEST_F(Ranks, AgreeWithTheirDefinitionAcrossBuckets) {
    std::mt19937_64 random(19);
    // scores near bucket edges, ties, both signs, the int64 ends
    const std::vector<long long> edges = {0,     1,     999,    1000,   1009,      1010,      -1, -999, -1000,
                                          -1001, -1010, 123999, 124000, INT64_MAX, INT64_MIN, 50, 50,   50};
    struct Player {
        std::string token;
        long long best = 0;
        int reachedAt = -1; // the report that first reached `best`; -1: none yet
    };
    std::vector<Player> players(60);
    for (size_t i = 0; i < players.size(); ++i)
        players[i].token = client.Register("r" + std::to_string(i));
    const auto expectedRank = [&](const Player& me) {
        return 1 + std::count_if(players.begin(), players.end(), [&](const Player& other) {
                   return other.reachedAt >= 0 &&
                          (other.best > me.best || (other.best == me.best && other.reachedAt < me.reachedAt));
               });
    };
    int reports = 0;
    for (int round = 0; round < 4; ++round) {
        for (Player& player : players) {
            const long long score = random() % 3 == 0 ? edges[random() % edges.size()]
                                                      : static_cast<long long>(random() % 2000000) - 1000000;
            if (player.reachedAt < 0 || score > player.best)
                player.best = score, player.reachedAt = reports;
            ++reports;
            const OnlineAnswer answer = client.Report(player.token, "HighScore", score);
            ASSERT_EQ(answer.status, 200) << answer.body;
            EXPECT_EQ(answer.body, (nlohmann::json{{"best", player.best}, {"rank", expectedRank(player)}}))
                << "sent " << score;
        }
    }
    for (const Player& player : players)
        EXPECT_EQ(client.Mine(player.token, "HighScore").body,
                  (nlohmann::json{{"score", player.best}, {"rank", expectedRank(player)}}));
    ExpectBucketsAgree();
}

TEST_F(Ranks, RankAmongSeededPlayersIsExact) {
    database.Seed(20000, "HighScore");
    ExpectBucketsAgree();
    for (const long player : {1L, 777L, 12345L, 20000L}) {
        const OnlineAnswer mine = client.Mine(LeaderboardDatabase::SeededToken(player), "HighScore");
        ASSERT_EQ(mine.status, 200) << mine.body;
        EXPECT_EQ(mine.body["rank"], CountedRank(player, "HighScore")) << "player " << player;
    }
    const std::string newcomer = client.Register("Newcomer");
    EXPECT_EQ(client.Report(newcomer, "HighScore", 2000000).body["rank"], 1);
}

} // namespace
