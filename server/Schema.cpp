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
        // Ranks from buckets of two sizes. With one size a mid-board rank read some 460 bucket
        // counts above its own and then some 450 scores within it, each a fetch from the heap on
        // a board that keeps changing. Coarse buckets share the first two digits of a score, fine
        // ones the first four: a rank sums the coarse buckets above its own, then the fine
        // buckets above its own within that coarse bucket, then counts the scores ahead within
        // its fine bucket, a hundred or so rows in all. A fine bucket lies inside one coarse
        // bucket for either sign, so the three parts never overlap. Both sizes are counted in one
        // table, `digits` saying which; the statements of ScoreStore.cpp name the same sizes.
        {3, R"sql(
            -- Not STRICT, so PostgreSQL inlines them into the statements and the trigger (a call
            -- of a SQL function it cannot inline costs microseconds); a null still gives null.
            CREATE FUNCTION rank_bucket_width(magnitude bigint, digits integer) RETURNS bigint
                LANGUAGE sql IMMUTABLE PARALLEL SAFE
                RETURN power(10, greatest(length(magnitude::text) - digits, 0))::bigint;
            CREATE FUNCTION rank_bucket_first(magnitude bigint, digits integer) RETURNS bigint
                LANGUAGE sql IMMUTABLE PARALLEL SAFE
                RETURN magnitude - magnitude % rank_bucket_width(magnitude, digits);
            CREATE FUNCTION rank_bucket_last(magnitude bigint, digits integer) RETURNS bigint
                LANGUAGE sql IMMUTABLE PARALLEL SAFE
                RETURN rank_bucket_first(magnitude, digits)
                       + least(rank_bucket_width(magnitude, digits) - 1,
                               9223372036854775807 - rank_bucket_first(magnitude, digits));
            -- The lowest and the highest score of the bucket holding `score` among scores of its
            -- sign and length sharing its first `digits` digits. Negative scores mirror the
            -- others through -1 - score, which never overflows.
            CREATE FUNCTION rank_bucket(score bigint, digits integer) RETURNS bigint
                LANGUAGE sql IMMUTABLE PARALLEL SAFE
                RETURN CASE WHEN score >= 0 THEN rank_bucket_first(score, digits)
                            ELSE -1 - rank_bucket_last(-1 - score, digits) END;
            CREATE FUNCTION rank_bucket_end(score bigint, digits integer) RETURNS bigint
                LANGUAGE sql IMMUTABLE PARALLEL SAFE
                RETURN CASE WHEN score >= 0 THEN rank_bucket_last(score, digits)
                            ELSE -1 - rank_bucket_first(-1 - score, digits) END;

            CREATE TABLE rank_buckets (
                board text NOT NULL,
                digits integer NOT NULL,
                bucket bigint NOT NULL,
                players bigint NOT NULL,
                PRIMARY KEY (board, digits, bucket)
            ) WITH (fillfactor = 50);
            INSERT INTO rank_buckets (board, digits, bucket, players)
                SELECT board, sizes.digits, rank_bucket(score, sizes.digits), count(*)
                FROM scores, (VALUES (2), (4)) AS sizes (digits) GROUP BY 1, 2, 3;

            -- A trigger's WHEN condition is prepared again for every statement that fires it,
            -- with the bucket functions inlined from their stored bodies each time (a quarter
            -- fewer reports a second): it compares plain columns, and the function, whose
            -- expressions are prepared once per session, tells whether the fine bucket moved.
            -- A best only rises, so a player moves up. Every report takes its bucket rows in one
            -- order, the higher coarse bucket first and a coarse bucket before the fine buckets
            -- inside it, so no two reports ever wait for each other in a circle. A best that
            -- stays in its coarse bucket leaves the coarse counts alone.
            CREATE FUNCTION count_rank_buckets() RETURNS trigger LANGUAGE plpgsql AS $$
            DECLARE
                coarseMoved constant boolean := TG_OP <> 'UPDATE' OR OLD.board <> NEW.board
                                                OR rank_bucket(OLD.score, 2) <> rank_bucket(NEW.score, 2);
            BEGIN
                IF TG_OP = 'UPDATE' AND OLD.board = NEW.board
                   AND rank_bucket(OLD.score, 4) = rank_bucket(NEW.score, 4) THEN
                    RETURN NULL; -- a best that rose within its fine bucket
                END IF;
                IF TG_OP <> 'DELETE' THEN
                    IF coarseMoved THEN
                        INSERT INTO rank_buckets AS b (board, digits, bucket, players)
                            VALUES (NEW.board, 2, rank_bucket(NEW.score, 2), 1)
                            ON CONFLICT (board, digits, bucket) DO UPDATE SET players = b.players + 1;
                    END IF;
                    INSERT INTO rank_buckets AS b (board, digits, bucket, players)
                        VALUES (NEW.board, 4, rank_bucket(NEW.score, 4), 1)
                        ON CONFLICT (board, digits, bucket) DO UPDATE SET players = b.players + 1;
                END IF;
                IF TG_OP <> 'INSERT' THEN
                    IF coarseMoved THEN
                        UPDATE rank_buckets SET players = players - 1
                            WHERE board = OLD.board AND digits = 2 AND bucket = rank_bucket(OLD.score, 2);
                    END IF;
                    UPDATE rank_buckets SET players = players - 1
                        WHERE board = OLD.board AND digits = 4 AND bucket = rank_bucket(OLD.score, 4);
                END IF;
                RETURN NULL;
            END $$;
            DROP TRIGGER scores_counted_in ON scores;
            DROP TRIGGER scores_counted_again ON scores;
            CREATE TRIGGER scores_counted_in AFTER INSERT OR DELETE ON scores
                FOR EACH ROW EXECUTE FUNCTION count_rank_buckets();
            CREATE TRIGGER scores_counted_again AFTER UPDATE OF board, score ON scores
                FOR EACH ROW WHEN (OLD.board <> NEW.board OR OLD.score <> NEW.score)
                EXECUTE FUNCTION count_rank_buckets();

            DROP FUNCTION count_score_buckets();
            DROP TABLE score_buckets;
            DROP FUNCTION score_bucket_end(bigint), score_bucket(bigint), score_bucket_last(bigint),
                          score_bucket_first(bigint), score_bucket_width(bigint);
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

int Schema::Migrate(pqxx::connection& connection, const int version) {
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
        if (migration.version <= found || migration.version > version)
            continue;
        work.exec(migration.sql);
        work.exec_params("INSERT INTO schema_version (version) VALUES ($1)", migration.version);
        ++applied;
    }
    work.commit();
    return applied;
}
