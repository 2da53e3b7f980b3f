// platform/backends/sqlite/LocalLeaderboard.cpp
#include "platform/backends/sqlite/LocalLeaderboard.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/backends/sqlite/SqliteDatabase.h"

namespace {
// Keeps each player's best score per board in an SQLite file and answers the game with delays, the
// way an online service would. InitialiseRuntime queues the sign-in and Update carries it out;
// until then look-ups, reports and the overlay do nothing. ReportScore holds this run's bests in
// `reported`, marks their boards in `unsaved` and has Flush write them. Standings merges the
// file's rows with `reported`, and both the overlay and the look-up answers are built from it, so
// a failed write does not hide a score.
const char* const kCreateSql = "CREATE TABLE scores ("
                               " board TEXT NOT NULL,"
                               " player TEXT NOT NULL,"
                               " score INTEGER NOT NULL,"
                               " achievedAt INTEGER NOT NULL," // microseconds since 1970: who got there first
                               " PRIMARY KEY (board, player)"
                               ") WITHOUT ROWID";

// The order of every listing: best first; at equal scores, who got there first.
const char* const kStandingsSql = "SELECT player, score, achievedAt FROM scores WHERE board = ?1 "
                                  "ORDER BY score DESC, achievedAt ASC, player ASC";

// Limits both the overlay's top list and the lines of TopTenLines.
constexpr int kTopRows = 10;

SqliteDatabase::Schema LeaderboardSchema() {
    return {"leaderboard", kCreateSql};
}

// Wall-clock time, so that moments from different runs can be compared when scores tie.
std::int64_t MicrosecondsNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Only a strictly higher score replaces the row, so a tie keeps its earlier time. With 500 stored
// at time 10, another 500 at time 20 changes nothing, while 600 at time 30 replaces both score and
// time. Returns an SQLite result code, which Flush passes on.
int StoreBest(sqlite3* db, const std::string& board, const std::string& player, std::int64_t score,
              std::int64_t achievedAt) {
    // The board keeps each user's best: a lower score reported later changes nothing.
    SqliteStatement upsert(db,
                           "INSERT INTO scores (board, player, score, achievedAt) VALUES (?1, ?2, ?3, ?4) "
                           "ON CONFLICT (board, player) DO UPDATE SET score = excluded.score, "
                           "achievedAt = excluded.achievedAt WHERE excluded.score > scores.score");
    upsert.Bind(1, board).Bind(2, player).Bind(3, score).Bind(4, achievedAt);
    return upsert.Run();
}
} // namespace

// An empty player name becomes "player", so rows are not stored under an empty name.
LocalLeaderboard::LocalLeaderboard(std::filesystem::path dataDirectory, std::string player, LogSink log,
                                   LocalLeaderboardOptions options)
    : dataDirectory(std::move(dataDirectory)), player(player.empty() ? "player" : std::move(player)),
      log(std::move(log)), options(std::move(options)) {}

LocalLeaderboard::~LocalLeaderboard() {
    // SignIn opens the database before it sets signedIn, so without a database no score was
    // accepted and there is nothing to write. Otherwise this is a last try for boards still in
    // `unsaved`.
    if (database) {
        Flush();
    }
}

std::filesystem::path LocalLeaderboard::FileIn(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "leaderboard.db";
}

// Only the first call counts. When offline no sign-in is queued, so requests stay unanswered for
// the whole run.
void LocalLeaderboard::InitialiseRuntime() {
    if (runtimeInitialised) {
        return;
    }
    runtimeInitialised = true;
    if (!options.offline) {
        signIn.HoldFromNow(true, options.signInDelay);
    }
}

void LocalLeaderboard::LoadLocalUserScore(const std::string& board, const Handled& owner,
                                          ScoreCallback callback) {
    // A signed-out user's request cannot be served, and like an online service's it is never
    // answered; the game asks again when the sign-in notification comes.
    if (!signedIn) {
        return;
    }
    // The owner is kept as an id, not a pointer, so Update can find out whether it still exists
    // when the answer is due.
    lookUps.HoldFromNow({board, owner.Id(), std::move(callback)}, options.answerDelay);
}

void LocalLeaderboard::ReportScore(std::int64_t score, const std::string& board) {
    if (!signedIn) {
        return;
    }
    // try_emplace leaves an existing entry alone, so the first report for a board is stored as it
    // is and later ones must beat it. Reports of 300, 200 and 450 leave 300, 300 and then 450 with
    // a new time.
    const auto [entry, added] = reported.try_emplace(board, Best{score, MicrosecondsNow()});
    if (!added && score > entry->second.score) {
        entry->second = {score, MicrosecondsNow()};
    }
    // Marked even when the score was no better: the upsert then changes nothing, and Flush also
    // retries boards that failed earlier.
    unsaved.insert(board);
    Flush();
}

void LocalLeaderboard::ShowLeaderboardUI() {
    if (!signedIn) {
        return;
    }
    const std::vector<LeaderboardRow> standings = Standings(options.shownBoard);
    screen = {options.shownBoard, {}, std::nullopt};
    for (const LeaderboardRow& row : standings) {
        if (row.rank <= kTopRows) {
            screen.top.push_back(row);
        }
        // Checked for every row, not just the top ten, so a player at rank 37 still gets a row of
        // their own. Without a score `user` stays empty.
        if (row.player == player) {
            screen.user = row;
        }
    }
    overlayOpen = true;
}

void LocalLeaderboard::Update(std::int64_t realTicks) {
    signIn.Tick(realTicks);
    if (!signIn.TakeDue().empty()) {
        SignIn();
    }
    // Look-ups asked for by the callbacks below start waiting at the next Update.
    lookUps.Tick(realTicks);
    for (LookUp& lookUp : lookUps.TakeDue()) {
        // An owner that has gone away gets no callback, which could otherwise reach into a
        // destroyed object.
        if (Handled::Resolve(lookUp.owner)) {
            lookUp.callback(lookUp.board, RecordOn(lookUp.board));
        }
    }
}

// Reads the file's rows, merges in this run's best for the local player, sorts again and numbers
// the result.
std::vector<LeaderboardRow> LocalLeaderboard::Standings(const std::string& board) {
    std::vector<std::pair<std::string, Best>> entries;
    Database().Read([&](sqlite3* db) {
        SqliteStatement rows(db, kStandingsSql);
        rows.Bind(1, board);
        int rc = SQLITE_OK;
        while ((rc = rows.Step()) == SQLITE_ROW) {
            entries.push_back({rows.Text(0), Best{rows.Integer(1), rows.Integer(2)}});
        }
        // SQLITE_DONE is the normal end of the rows, so it is turned into SQLITE_OK; other codes
        // go back to Read unchanged.
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    });
    // This run's best counts even when the file could not take it.
    if (const auto mine = reported.find(board); mine != reported.end()) {
        // At equal scores the stored entry stays and keeps its own time.
        const auto stored =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == player; });
        if (stored == entries.end()) {
            entries.push_back({player, mine->second});
        } else if (mine->second.score > stored->second.score) {
            stored->second = mine->second;
        }
    }
    // The merge can put the player's row out of place, so the order of kStandingsSql is repeated
    // here. The two must stay the same, or ranks would disagree with TopTenLines.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.second.score != b.second.score) {
            return a.second.score > b.second.score;
        }
        if (a.second.achievedAt != b.second.achievedAt) {
            return a.second.achievedAt < b.second.achievedAt;
        }
        return a.first < b.first;
    });
    std::vector<LeaderboardRow> rows;
    for (const auto& [name, best] : entries) {
        // The rank is the position in the list, so ties do not share one: 900, 900 and 700 get
        // ranks 1, 2 and 3.
        rows.push_back({static_cast<std::int64_t>(rows.size()) + 1, name, best.score});
    }
    return rows;
}

// Works without a LocalLeaderboard object, through a database of its own, so it lists only what
// the file holds and not a run's unsaved bests.
std::vector<std::string> LocalLeaderboard::TopTenLines(const std::filesystem::path& dataDirectory,
                                                       const std::string& board, const LogSink& log) {
    SqliteDatabase database(FileIn(dataDirectory), LeaderboardSchema(), log, std::chrono::milliseconds(2000),
                            SqliteDatabase::Access::Listing);
    std::vector<std::string> lines;
    database.Read([&](sqlite3* db) {
        SqliteStatement rows(db, std::string(kStandingsSql) + " LIMIT " + std::to_string(kTopRows));
        rows.Bind(1, board);
        int rc = SQLITE_OK;
        while ((rc = rows.Step()) == SQLITE_ROW) {
            lines.push_back(LeaderboardRowText(
                {static_cast<std::int64_t>(lines.size()) + 1, rows.Text(0), rows.Integer(1)}));
        }
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    });
    return lines;
}

void LocalLeaderboard::SignIn() {
    Database(); // opened now, so a problem with the file is told at sign-in
    // Set before Raise, so a listener can ask for scores from within the notification.
    signedIn = true;
    signInSucceeded.Raise();
}

// Opened on first use and then kept; the callers share this one object.
SqliteDatabase& LocalLeaderboard::Database() {
    if (!database) {
        database = std::make_unique<SqliteDatabase>(FileIn(dataDirectory), LeaderboardSchema(), log,
                                                    options.busyTimeout);
    }
    return *database;
}

// Writes this run's bests that the file does not have yet; all of them when the file is new to
// this run (a fresh one after a damaged one was set aside, a busy one that opened later).
void LocalLeaderboard::Flush() {
    // Fetched before the epoch is compared, because `seenEpoch` must be checked against the
    // database that will be written.
    SqliteDatabase& file = Database();
    if (file.Epoch() != seenEpoch) {
        for (const auto& [board, best] : reported) {
            unsaved.insert(board);
        }
        seenEpoch = file.Epoch();
    }
    if (unsaved.empty()) {
        return;
    }
    const bool written = file.Write([this](sqlite3* db) {
        for (const std::string& board : unsaved) {
            // at() finds an entry because a board enters `unsaved` only after it is in `reported`.
            const Best& best = reported.at(board);
            if (const int rc = StoreBest(db, board, player, best.score, best.achievedAt); rc != SQLITE_OK) {
                return rc;
            }
        }
        return SQLITE_OK;
    });
    // After a failure the boards stay marked, and the next report or the destructor tries again.
    // Writing the same best twice does no harm, since the upsert ignores equal scores.
    if (written) {
        unsaved.clear();
    }
}

// Goes through the full standings because the rank depends on every other row. Empty when the
// player has no score on the board.
std::optional<ScoreRecord> LocalLeaderboard::RecordOn(const std::string& board) {
    for (const LeaderboardRow& row : Standings(board)) {
        if (row.player == player) {
            return ScoreRecord{row.score, row.rank, row.player};
        }
    }
    return std::nullopt;
}
