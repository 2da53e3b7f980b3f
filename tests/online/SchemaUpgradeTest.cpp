// tests/online/SchemaUpgradeTest.cpp — databases the first and the second release of the service
// filled, upgraded by this one at its start: every player, token hash, best and tie order comes
// through unchanged, the ranks it answers are the board's own, and the board goes on from there.
#include <gtest/gtest.h>
#include <pqxx/pqxx>
#include <sstream>

#include "online/OnlineClient.h"
#include "server/Schema.h"
#include "support/LeaderboardDatabase.h"
#include "support/OnlineService.h"

namespace {

// The tables as the first release created them, with its version table saying so. Frozen here:
// the service's own copy of this step may never change, and this is what databases in use hold.
const char* const firstReleaseSchema = R"sql(
CREATE TABLE schema_version (version integer PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE players (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    name text NOT NULL,
    token_hash bytea NOT NULL UNIQUE,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE scores (
    board text NOT NULL,
    player bigint NOT NULL REFERENCES players (id),
    score bigint NOT NULL,
    achieved_at timestamptz NOT NULL,
    PRIMARY KEY (board, player)
) WITH (fillfactor = 80);
CREATE INDEX scores_ranking ON scores (board, score DESC, achieved_at, player);
ALTER TABLE scores SET (autovacuum_vacuum_scale_factor = 0.02, autovacuum_analyze_scale_factor = 0.02);
INSERT INTO schema_version (version) VALUES (1);
)sql";

// The token of first-release player N (ids start at 1, in the order they registered).
std::string TokenOf(int player) {
    return LeaderboardDatabase::SeededToken(0x5eed0000L + player);
}

struct Named {
    int player;
    std::string name;
    const char* board; // nullptr: no score anywhere
    const char* score;
    const char* achievedAt;
};

// Ties broken by who reached the score first and then by the older account; the int64 ends;
// scores on both sides of bucket edges; names SQL and JSON must carry untouched; a name twice; a
// player who never scored.
const std::vector<Named> namedPlayers = {
    {1, "ann", "Ties", "500", "2026-01-01 10:00:03"},
    {2, "bob", "Ties", "500", "2026-01-01 10:00:01"},
    {3, "cy", "Ties", "500", "2026-01-01 10:00:02"},
    {4, "dee", "Ties", "500", "2026-01-01 10:00:02"}, // the same moment as cy, a younger account
    {5, "top", "HighScore", "9223372036854775807", "2026-01-02 00:00:00"},
    {6, "floor", "HighScore", "-9223372036854775808", "2026-01-02 00:00:00"},
    {7, "edge low", "HighScore", "999", "2026-01-03 00:00:00"},
    {8, "edge high", "HighScore", "1000", "2026-01-03 00:00:00"},
    {9, "minus one", "HighScore", "-1", "2026-01-03 00:00:00"},
    {10, "Robert'); DROP TABLE scores;--", "HighScore", "0", "2026-01-04 00:00:00"},
    {11, "Zoë 🌟", "HighScore", "-1001", "2026-01-05 00:00:00"},
    {12, "ann", "HighScore", "-1000", "2026-01-05 00:00:01"},
    {13, "never played", nullptr, nullptr, nullptr},
};
constexpr int firstCrowd = 14;
constexpr int crowd = 300; // players 14 to 313: forty scores, seven moments, so ties of both kinds
constexpr int everyone = firstCrowd + crowd - 1;

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// Every player, the named ones' scores and the crowd's on HighScore, `crowdScore` an SQL
// expression of the crowd player's id.
std::string PlayersAndScores(const std::string& crowdScore) {
    std::string sql;
    for (const Named& named : namedPlayers)
        sql += "INSERT INTO players (name, token_hash) VALUES (" + Quoted(named.name) + ", sha256(decode('" +
               TokenOf(named.player) + "', 'hex')));\n";
    sql += "INSERT INTO players (name, token_hash) SELECT 'crowd' || n, sha256(decode(lpad(to_hex(" +
           std::to_string(0x5eed0000L) + " + n), 64, '0'), 'hex')) FROM generate_series(" +
           std::to_string(firstCrowd) + ", " + std::to_string(everyone) + ") AS n ORDER BY n;\n";
    for (const Named& named : namedPlayers)
        if (named.board)
            sql += "INSERT INTO scores VALUES ('" + std::string(named.board) + "', " +
                   std::to_string(named.player) + ", " + named.score + ", '" + named.achievedAt + "+00');\n";
    sql += "INSERT INTO scores SELECT 'HighScore', id, " + crowdScore +
           ", timestamptz '2026-02-01 00:00:00+00' + (id % 7) * interval '1 second'"
           " FROM players WHERE id >= " +
           std::to_string(firstCrowd) + ";\n";
    return sql;
}

void FillAsTheFirstReleaseDid(const LeaderboardDatabase& database) {
    database.Sql(firstReleaseSchema + PlayersAndScores("(id % 40) * 50 - 1000"));
}

// A database as the second release left it: its schema, then players scoring and improving one
// report at a time, its triggers counting them in one size of bucket. The crowd's scores reach
// into six digits of both signs, about two players to a score, on two boards.
void FillAsTheSecondReleaseDid(const LeaderboardDatabase& database) {
    {
        pqxx::connection connection(database.ConnectionString());
        Schema::Migrate(connection, 2);
    }
    database.Sql(PlayersAndScores("((id * 7919) % 150 - 75) * 1637") +
                 "UPDATE scores SET score = score + 98765, achieved_at = achieved_at + interval '1 day'"
                 " WHERE board = 'HighScore' AND player % 5 = 0 AND player >= " +
                 std::to_string(firstCrowd) +
                 ";"
                 "INSERT INTO scores SELECT 'Weekly', id, ((id * 31) % 97 - 48) * 2003, timestamptz"
                 " '2026-03-01 00:00:00+00' FROM players WHERE id % 3 = 0;");
}

// Everything the first release stored, row by row in a fixed order.
std::string StoredRows(const LeaderboardDatabase& database) {
    return database.Sql("SELECT id, name, encode(token_hash, 'hex'), created_at FROM players ORDER BY id") +
           "\n--\n" +
           database.Sql("SELECT board, player, score, achieved_at FROM scores ORDER BY board, player");
}

// The board by its definition: best first, then who got there first, then the older account.
std::string BoardOrder(const LeaderboardDatabase& database, const std::string& board, int limit) {
    return database.Sql(
        "SELECT p.name, s.score FROM scores s JOIN players p ON p.id = s.player WHERE s.board = '" + board +
        "' ORDER BY s.score DESC, s.achieved_at, s.player LIMIT " + std::to_string(limit));
}

std::string Rows(const nlohmann::json& top) {
    std::string rows;
    for (const nlohmann::json& row : top)
        rows += (rows.empty() ? "" : "\n") + row["name"].get<std::string>() + "|" + row["score"].dump();
    return rows;
}

// Every player's standing on `board` as the service answers their token, against the board's
// own order: one line per player who differs (their score and rank, or 404 when they have none).
std::string StandingsThatDiffer(OnlineClient& client, const LeaderboardDatabase& database,
                                const std::string& board = "HighScore") {
    std::istringstream counted(database.Sql(
        "SELECT coalesce(s.score || '|' || s.rank, '404') FROM players p LEFT JOIN"
        " (SELECT player, score, row_number() OVER (ORDER BY score DESC, achieved_at, player) AS rank"
        "  FROM scores WHERE board = '" +
        board + "') s ON s.player = p.id WHERE p.id <= " + std::to_string(everyone) + " ORDER BY p.id"));
    std::string differences;
    int shown = 0;
    for (int player = 1; player <= everyone; ++player) {
        std::string expected;
        std::getline(counted, expected);
        const OnlineAnswer mine = client.Mine(TokenOf(player), board);
        const std::string answered = mine.status == 200
                                         ? mine.body["score"].dump() + "|" + mine.body["rank"].dump()
                                         : std::to_string(mine.status);
        if (answered != expected && shown++ < 10)
            differences += "player " + std::to_string(player) + ": answered " + answered + ", counted " +
                           expected + "\n";
    }
    return shown > 10 ? differences + "and " + std::to_string(shown - 10) + " more\n" : differences;
}

TEST(SchemaUpgrade, FirstReleaseDataComesThroughWithItsBestsTokensAndTieOrder) {
    LeaderboardDatabase database;
    FillAsTheFirstReleaseDid(database);
    const std::string before = StoredRows(database);

    OnlineService service(database);
    EXPECT_NE(service.Log().find("schema version 3, applied 2)"), std::string::npos) << service.Log();
    EXPECT_EQ(database.Sql("SELECT string_agg(version::text, ',' ORDER BY version) FROM schema_version"),
              "1,2,3");
    EXPECT_EQ(StoredRows(database), before);
    EXPECT_EQ(database.BucketsThatDisagree(), "0");

    OnlineClient client(service.Url());
    EXPECT_EQ(StandingsThatDiffer(client, database), "");
    EXPECT_EQ(Rows(client.Top("HighScore", "?limit=100").body), BoardOrder(database, "HighScore", 100));
    EXPECT_EQ(Rows(client.Top("Ties").body), "bob|500\ncy|500\ndee|500\nann|500");
    EXPECT_EQ(client.Mine(TokenOf(1), "Ties").body, (nlohmann::json{{"score", 500}, {"rank", 4}}));
    EXPECT_EQ(client.Mine(TokenOf(13), "Ties").status, 404);

    // and the board goes on: a first-release player's better score, one that is not, a newcomer
    EXPECT_EQ(client.Report(TokenOf(1), "Ties", 501).body, (nlohmann::json{{"best", 501}, {"rank", 1}}));
    EXPECT_EQ(client.Report(TokenOf(2), "Ties", 499).body, (nlohmann::json{{"best", 500}, {"rank", 2}}));
    EXPECT_EQ(client.Report(TokenOf(9), "HighScore", 1000).body["best"], 1000);
    const std::string newcomer = client.Register("newcomer");
    EXPECT_EQ(database.Sql("SELECT id FROM players WHERE name = 'newcomer'"), std::to_string(everyone + 1));
    EXPECT_EQ(client.Report(newcomer, "HighScore", 1000).status, 200);
    EXPECT_EQ(StandingsThatDiffer(client, database), "");
    EXPECT_EQ(
        client.Mine(newcomer, "HighScore").body["rank"],
        std::stoi(database.Sql("SELECT count(*) FROM scores WHERE board = 'HighScore' AND score >= 1000")));
    EXPECT_EQ(database.BucketsThatDisagree(), "0");
}

TEST(SchemaUpgrade, SecondReleaseRanksComeThroughTheTwoSizesOfBucketUnchanged) {
    LeaderboardDatabase database;
    FillAsTheSecondReleaseDid(database);
    const std::string before = StoredRows(database);

    OnlineService service(database);
    EXPECT_NE(service.Log().find("schema version 3, applied 1)"), std::string::npos) << service.Log();
    EXPECT_EQ(StoredRows(database), before);
    EXPECT_EQ(database.BucketsThatDisagree(), "0");
    EXPECT_EQ(database.Sql("SELECT count(*) FROM pg_class WHERE relname = 'score_buckets'"), "0");

    OnlineClient client(service.Url());
    EXPECT_EQ(StandingsThatDiffer(client, database, "HighScore"), "");
    EXPECT_EQ(StandingsThatDiffer(client, database, "Weekly"), "");

    // and the counts go on from there: bests rising across buckets of both sizes and signs
    std::string sent;
    for (int player = 1; player <= everyone; player += 4) {
        const long long score = (player % 2 ? 1 : -1) * (player * 2749LL % 130000);
        const OnlineAnswer answer = client.Report(TokenOf(player), "HighScore", score);
        if (answer.status != 200)
            sent += std::to_string(player) + ": " + std::to_string(answer.status) + "\n";
    }
    EXPECT_EQ(sent, "");
    EXPECT_EQ(StandingsThatDiffer(client, database, "HighScore"), "");
    EXPECT_EQ(database.BucketsThatDisagree(), "0");
}

} // namespace
