// tests/online/StatementPlanTest.cpp — the service's statements are planned once, when a
// connection prepares them, and never again per call: planning a rank or a top ten costs more
// than running it, and a plan made once must not start parallel workers for a ten-row answer.
#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include "server/ScoreStore.h"
#include "server/Token.h"
#include "support/LeaderboardDatabase.h"
#include "support/OnlineService.h"

namespace {

TEST(StatementPlans, EveryCallOfAPreparedStatementRunsTheOnePlanMadeForIt) {
    LeaderboardDatabase database;
    { OnlineService migrated{database}; }
    database.Seed(200, "HighScore");

    pqxx::connection connection(database.ConnectionString());
    ScoreStore::Prepare(connection);
    // past the five calls after which PostgreSQL would otherwise weigh a generic plan
    for (long player = 1; player <= 8; ++player) {
        const std::string hash = *Token::HashOf(LeaderboardDatabase::SeededToken(player));
        ScoreStore::Top(connection, "HighScore", 10);
        ScoreStore::Find(connection, hash, "HighScore");
        ScoreStore::Report(connection, hash, "HighScore", player * 1000);
    }

    pqxx::nontransaction work(connection);
    for (const char* name : {"top", "find", "report"}) {
        const pqxx::row plans = work.exec_params1(
            "SELECT generic_plans, custom_plans FROM pg_prepared_statements WHERE name = $1", name);
        EXPECT_EQ(plans[1].as<long>(), 0) << name << " was planned again for its parameters";
        EXPECT_EQ(plans[0].as<long>(), 8) << name;
    }
    const pqxx::result plan = work.exec("EXPLAIN EXECUTE top('HighScore', 10)");
    for (const auto& line : plan)
        EXPECT_EQ(line[0].as<std::string>().find("Gather"), std::string::npos) << line[0].as<std::string>();
}

} // namespace
