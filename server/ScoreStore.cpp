#include "server/ScoreStore.h"

#include <map>

namespace {

// $1 token hash as hex, $2 name
constexpr const char* registerSql = R"sql(
INSERT INTO players (name, token_hash) VALUES ($2, decode($1, 'hex')) RETURNING id
)sql";

// A rank is one plus the players ahead: those of the coarse buckets above, those of the fine
// buckets above within its own coarse bucket, those of its own fine bucket with a better score,
// and those with the same score who reached it earlier. The last two are range scans of
// scores_ranking within one fine bucket. The bucket sizes, two and four digits, are the ones the
// trigger of schema version 3 counts.
#define PULLSTAR_RANK_OF(score, at, player)                                                                  \
    "1 + coalesce((SELECT sum(b.players) FROM rank_buckets b"                                                \
    " WHERE b.board = $2 AND b.digits = 2 AND b.bucket > rank_bucket(" score ", 2)), 0)"                     \
    " + coalesce((SELECT sum(b.players) FROM rank_buckets b"                                                 \
    " WHERE b.board = $2 AND b.digits = 4 AND b.bucket > rank_bucket(" score ", 4)"                          \
    " AND b.bucket <= rank_bucket_end(" score ", 2)), 0)"                                                    \
    " + (SELECT count(*) FROM scores o WHERE o.board = $2 AND o.score > " score                              \
    " AND o.score <= rank_bucket_end(" score ", 4))"                                                         \
    " + (SELECT count(*) FROM scores o WHERE o.board = $2 AND o.score = " score                              \
    " AND (o.achieved_at, o.player) < (" at ", " player "))"

// $1 token hash, $2 board, $3 score. One statement: concurrent reports of one player, from any
// number of service processes, are ordered by the row lock and the greater score always stays.
// The row is always written back so that RETURNING gives the best as it stands now, even when
// another report won the race.
constexpr const char* reportSql = R"sql(
WITH me AS (SELECT id FROM players WHERE token_hash = decode($1, 'hex')),
best AS (
    INSERT INTO scores AS s (board, player, score, achieved_at)
    SELECT $2, me.id, $3, clock_timestamp() FROM me
    ON CONFLICT (board, player) DO UPDATE
        SET score = greatest(s.score, excluded.score),
            achieved_at = CASE WHEN excluded.score > s.score THEN excluded.achieved_at ELSE s.achieved_at END
    RETURNING s.player, s.score, s.achieved_at)
SELECT best.score, )sql" PULLSTAR_RANK_OF("best.score", "best.achieved_at", "best.player") R"sql( FROM best
)sql";

// $1 token hash, $2 board: one row when the token is known, with a null score when the player
// has none on the board.
constexpr const char* findSql = R"sql(
SELECT s.score, )sql" PULLSTAR_RANK_OF("s.score", "s.achieved_at", "s.player") R"sql(
FROM players p LEFT JOIN scores s ON s.board = $2 AND s.player = p.id
WHERE p.token_hash = decode($1, 'hex')
)sql";

// $1 board, $2 limit
constexpr const char* topSql = R"sql(
SELECT p.name, s.score FROM scores s JOIN players p ON p.id = s.player
WHERE s.board = $1 ORDER BY s.score DESC, s.achieved_at, s.player LIMIT $2
)sql";

#undef PULLSTAR_RANK_OF

const std::map<std::string, const char*>& Statements() {
    static const std::map<std::string, const char*> statements = {
        {"register", registerSql}, {"report", reportSql}, {"find", findSql}, {"top", topSql}};
    return statements;
}

} // namespace

void ScoreStore::Prepare(pqxx::connection& connection) {
    // A statement that hangs (locks, a stalled disk) answers 503 instead of holding a thread.
    // Every statement is planned once, when prepared: left to choose, PostgreSQL plans each call
    // of a statement with a LIMIT or a bucket bound among its parameters again, which costs more
    // than running it. Parallel workers would make those one-time plans start workers for a
    // ten-row answer.
    pqxx::nontransaction(connection)
        .exec("SET statement_timeout = '5s'; SET plan_cache_mode = force_generic_plan;"
              " SET max_parallel_workers_per_gather = 0");
    for (const auto& [name, sql] : Statements())
        connection.prepare(name, sql);
}

int64_t ScoreStore::Register(pqxx::connection& connection, const std::string& name,
                             const std::string& tokenHash) {
    pqxx::nontransaction work(connection);
    return work.exec_prepared1("register", tokenHash, name)[0].as<int64_t>();
}

std::optional<ScoreStore::Standing> ScoreStore::Report(pqxx::connection& connection,
                                                       const std::string& tokenHash, const std::string& board,
                                                       int64_t score) {
    pqxx::nontransaction work(connection);
    const pqxx::result rows = work.exec_prepared("report", tokenHash, board, score);
    if (rows.empty())
        return std::nullopt;
    return Standing{rows[0][0].as<int64_t>(), rows[0][1].as<int64_t>()};
}

ScoreStore::Lookup ScoreStore::Find(pqxx::connection& connection, const std::string& tokenHash,
                                    const std::string& board) {
    pqxx::nontransaction work(connection);
    const pqxx::result rows = work.exec_prepared("find", tokenHash, board);
    if (rows.empty())
        return {};
    if (rows[0][0].is_null())
        return {true, std::nullopt};
    return {true, Standing{rows[0][0].as<int64_t>(), rows[0][1].as<int64_t>()}};
}

std::vector<ScoreStore::Entry> ScoreStore::Top(pqxx::connection& connection, const std::string& board,
                                               int limit) {
    pqxx::nontransaction work(connection);
    const pqxx::result rows = work.exec_prepared("top", board, limit);
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (const auto& row : rows)
        entries.push_back(
            {static_cast<int64_t>(entries.size()) + 1, row[0].as<std::string>(), row[1].as<int64_t>()});
    return entries;
}

void ScoreStore::Ping(pqxx::connection& connection) {
    pqxx::nontransaction(connection).exec("SELECT 1");
}

std::optional<std::string> ScoreStore::Statement(const std::string& name) {
    const auto found = Statements().find(name);
    if (found == Statements().end())
        return std::nullopt;
    return std::string(found->second);
}
