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
        EXPECT_EQ(database.Sql("SELECT count(*) FROM rank_buckets WHERE players < 0"), "0");
    }
};

TEST_F(Ranks, BucketsHoldScoresOfOneSignLengthAndFirstDigits) {
    struct Case {
        const char* score;
        int digits;
        const char* bucket; // its lowest and highest score
    };
    const std::vector<Case> table = {
        {"0", 2, "0|0"},
        {"99", 2, "99|99"},
        {"100", 2, "100|109"},
        {"119", 2, "110|119"},
        {"123456", 2, "120000|129999"},
        {"999999", 2, "990000|999999"},
        {"-1", 2, "-1|-1"},
        {"-100", 2, "-100|-100"},
        {"-101", 2, "-110|-101"},
        {"-123456", 2, "-130000|-120001"},
        {"9223372036854775807", 2, "9200000000000000000|9223372036854775807"},
        {"-9223372036854775808", 2, "-9223372036854775808|-9200000000000000001"},
        {"9999", 4, "9999|9999"},
        {"10000", 4, "10000|10009"},
        {"10019", 4, "10010|10019"},
        {"123456", 4, "123400|123499"},
        {"-10000", 4, "-10000|-10000"},
        {"-10001", 4, "-10010|-10001"},
        {"-123456", 4, "-123500|-123401"},
        {"9223372036854775807", 4, "9223000000000000000|9223372036854775807"},
        {"-9223372036854775808", 4, "-9223372036854775808|-9223000000000000001"},
    };
    for (const auto& [score, digits, bucket] : table) {
        const std::string arguments = std::string(score) + ", " + std::to_string(digits);
        EXPECT_EQ(database.Sql("SELECT rank_bucket(" + arguments + "), rank_bucket_end(" + arguments + ")"),
                  bucket)
            << score << " by " << digits << " digits";
    }
}

// A rank adds up coarse buckets, fine buckets and scores without counting anyone twice or not at
// all: so the buckets of each size must cover every score, one after the other, and a fine
// bucket must lie inside one coarse bucket. Checked on every score near a power of ten, of both
// signs, the int64 ends and a stretch of ordinary scores.
TEST_F(Ranks, BucketsOfEachSizeFollowOneAnotherAndFineOnesNestInCoarseOnes) {
    const std::string scores =
        "SELECT DISTINCT sign * (10::numeric ^ e + d)::bigint AS score"
        " FROM generate_series(0, 18) e, generate_series(-2, 2) d, (VALUES (1), (-1)) signs (sign)"
        " UNION SELECT generate_series(-30000, 30000, 7) UNION VALUES (9223372036854775807),"
        " (9223372036854775806), (-9223372036854775808), (-9223372036854775807)";
    const std::string broken =
        "SELECT score FROM (" + scores +
        ") AS s, (VALUES (2), (4)) AS sizes (digits)"
        " WHERE NOT (rank_bucket(score, digits) <= score AND score <= rank_bucket_end(score, digits))"
        " OR (score < 9223372036854775807 AND rank_bucket(score + 1, digits) <> "
        "     CASE WHEN score = rank_bucket_end(score, digits) THEN score + 1"
        "          ELSE rank_bucket(score, digits) END)"
        " OR rank_bucket(score, 4) < rank_bucket(score, 2)"
        " OR rank_bucket_end(score, 4) > rank_bucket_end(score, 2)";
    EXPECT_EQ(database.Sql("SELECT count(*) FROM (" + broken + ") AS b"), "0")
        << database.Sql("SELECT string_agg(score::text, ' ') FROM (" + broken + " LIMIT 20) AS b");
}

TEST_F(Ranks, AgreeWithTheirDefinitionAcrossBuckets) {
    std::mt19937_64 random(19);
    // scores on both sides of coarse and fine bucket edges, ties, both signs, the int64 ends
    const std::vector<long long> edges = {
        0,         1,         99,     100,    109,    110,    9999,    10000,   10009,   10010,
        109999,    110000,    123399, 123400, 123499, 123500, -1,      -99,     -100,    -101,
        -110,      -111,      -10000, -10001, -10010, -10011, -120000, -120001, -123400, -123401,
        INT64_MAX, INT64_MIN, 50,     50,     50,     123456, 123456,  -123456};
    // and many within a few fine buckets of one coarse bucket, so that every part of a rank counts
    const auto drawn = [&]() -> long long {
        switch (random() % 4) {
        case 0:
            return edges[random() % edges.size()];
        case 1:
            return 123300 + static_cast<long long>(random() % 300);
        case 2:
            return -123300 - static_cast<long long>(random() % 300);
        default:
            return static_cast<long long>(random() % 2000000) - 1000000;
        }
    };
    struct Player {
        std::string token;
        long long best = 0;
        int reachedAt = -1; // the report that first reached `best`; -1: none yet
    };
    // a third of the players only ever score below zero, so negative bests stay on the board
    std::vector<Player> players(90);
    const auto NegativeOnly = [&](const Player& player) { return (&player - players.data()) % 3 == 2; };
    const auto Negative = [](long long score) { return score >= 0 ? -1 - score : score; };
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
            const long long score = NegativeOnly(player) ? Negative(drawn()) : drawn();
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
