#include "server/Schema.h"

#include <string>
#include <vector>

namespace {

struct Migration {
    int version;
    const char* sql;
};

// Never edit a migration that has shipped: add the next one.
const std::vector<Migration>& Migrations() {
    static const std::vector<Migration> migrations = {
        {1, R"sql(
            CREATE TABLE players (
                id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                name text NOT NULL,
                token_hash bytea NOT NULL UNIQUE,
                created_at timestamptz NOT NULL DEFAULT now()
            );
            -- each player's best on each board, and when it was first reached
            CREATE TABLE scores (
                board text NOT NULL,
                player bigint NOT NULL REFERENCES players (id),
                score bigint NOT NULL,
                achieved_at timestamptz NOT NULL,
                PRIMARY KEY (board, player)
            ) WITH (fillfactor = 80);
            -- the board's order: a rank is a count over this index alone
            CREATE INDEX scores_ranking ON scores (board, score DESC, achieved_at, player);
            ALTER TABLE scores SET (autovacuum_vacuum_scale_factor = 0.02,
                                    autovacuum_analyze_scale_factor = 0.02);
        )sql"},
    };
    return migrations;
}

// Any fixed number: it only has to be the same in every process of the service.
constexpr long long migrationLock = 0x70756c6c73746172; // "pullstar"

} // namespace

int Schema::CurrentVersion() {
    return Migrations().back().version;
}

int Schema::Migrate(pqxx::connection& connection) {
    pqxx::work work(connection);
    work.exec_params("SELECT pg_advisory_xact_lock($1)", migrationLock);
    work.exec("CREATE TABLE IF NOT EXISTS schema_version ("
              " version integer PRIMARY KEY,"
              " applied_at timestamptz NOT NULL DEFAULT now())");
    const int found = work.exec1("SELECT coalesce(max(version), 0) FROM schema_version")[0].as<int>();
    if (found > CurrentVersion())
        throw SchemaTooNew("the database's schema is version " + std::to_string(found) +
                           ", newer than this service's " + std::to_string(CurrentVersion()) +
                           "; refusing to start");
    int applied = 0;
    for (const Migration& migration : Migrations()) {
        if (migration.version <= found)
            continue;
        work.exec(migration.sql);
        work.exec_params("INSERT INTO schema_version (version) VALUES ($1)", migration.version);
        ++applied;
    }
    work.commit();
    return applied;
}
