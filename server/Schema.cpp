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
        // Counting the players ahead over the index is proportional to the rank: tens of
        // milliseconds deep in a board of a million. So each board also counts its players per
        // bucket of scores that share their sign, length and first three digits (at most a few
        // thousand buckets for any int64 scores), kept by triggers in the same transaction as
        // the score; a rank sums the buckets above and counts within its own bucket only.
        {2, R"sql(
            CREATE FUNCTION score_bucket_width(magnitude bigint) RETURNS bigint
                LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                RETURN power(10, greatest(length(magnitude::text) - 3, 0))::bigint;
            CREATE FUNCTION score_bucket_first(magnitude bigint) RETURNS bigint
                LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                RETURN magnitude - magnitude % score_bucket_width(magnitude);
            CREATE FUNCTION score_bucket_last(magnitude bigint) RETURNS bigint
                LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                RETURN score_bucket_first(magnitude) + least(score_bucket_width(magnitude) - 1,
                                                             9223372036854775807 - score_bucket_first(magnitude));
            -- The lowest and the highest score of the bucket holding `score`. Negative scores
            -- mirror the others through -1 - score, which never overflows.
            CREATE FUNCTION score_bucket(score bigint) RETURNS bigint
                LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                RETURN CASE WHEN score >= 0 THEN score_bucket_first(score) ELSE -1 - score_bucket_last(-1 - score) END;
            CREATE FUNCTION score_bucket_end(score bigint) RETURNS bigint
                LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                RETURN CASE WHEN score >= 0 THEN score_bucket_last(score) ELSE -1 - score_bucket_first(-1 - score) END;

            CREATE TABLE score_buckets (
                board text NOT NULL,
                bucket bigint NOT NULL,
                players bigint NOT NULL,
                PRIMARY KEY (board, bucket)
            ) WITH (fillfactor = 50);
            INSERT INTO score_buckets (board, bucket, players)
                SELECT board, score_bucket(score), count(*) FROM scores GROUP BY 1, 2;

            -- A best only rises, so a player moves to a higher bucket. The higher one is locked
            -- first: every report takes its buckets from the top down, so no two reports ever
            -- wait for each other in a circle.
            CREATE FUNCTION count_score_buckets() RETURNS trigger LANGUAGE plpgsql AS $$
            BEGIN
                IF TG_OP IN ('INSERT', 'UPDATE') THEN
                    INSERT INTO score_buckets AS b (board, bucket, players)
                        VALUES (NEW.board, score_bucket(NEW.score), 1)
                        ON CONFLICT (board, bucket) DO UPDATE SET players = b.players + 1;
                END IF;
                IF TG_OP IN ('UPDATE', 'DELETE') THEN
                    UPDATE score_buckets SET players = players - 1
                        WHERE board = OLD.board AND bucket = score_bucket(OLD.score);
                END IF;
                RETURN NULL;
            END $$;
            CREATE TRIGGER scores_counted_in AFTER INSERT OR DELETE ON scores
                FOR EACH ROW EXECUTE FUNCTION count_score_buckets();
            CREATE TRIGGER scores_counted_again AFTER UPDATE OF board, score ON scores
                FOR EACH ROW WHEN (OLD.board <> NEW.board OR score_bucket(OLD.score) <> score_bucket(NEW.score))
                EXECUTE FUNCTION count_score_buckets();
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
