// platform/backends/sqlite/SqliteDatabase.cpp
#include "platform/backends/sqlite/SqliteDatabase.h"

#include <sqlite3.h>

#include "platform/core/RegularFile.h"

#include <cstdio>
#include <ctime>
#include <system_error>

namespace {
// Written into every file the game makes, so a file of another program is told from ours.
constexpr std::int32_t kApplicationId = 0x50535452; // "PSTR"
// Inspect compares this with the file's user_version, and any difference counts as another schema:
// in a game run the file is set aside and a fresh one started. Raising the number therefore leaves
// existing scores or settings behind unless a migration is added first.
constexpr int kSchemaVersion = 1;

int Exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// The low byte is the primary code. Connect turns on extended codes, so SQLITE_CORRUPT_INDEX
// arrives as 779, and 779 & 0xff is 11, SQLITE_CORRUPT. Comparing the whole value would miss it.
bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Masked for the same reason: SQLITE_BUSY_SNAPSHOT is 517, whose low byte is 5, SQLITE_BUSY.
bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Every table with its columns, "scores(board,player);settings(key,value)", or the error.
int ReadTableShape(sqlite3* db, std::string& shape) {
    shape.clear();
    // An underscore in LIKE matches any character, so it is escaped to exclude just SQLite's own
    // "sqlite_" tables. Sorting by name makes the shape independent of the order in which the
    // tables were created.
    SqliteStatement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table' "
                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    int rc = SQLITE_OK;
    while ((rc = tables.Step()) == SQLITE_ROW) {
        const std::string table = tables.Text(0);
        // Columns keep their declared order, so two files with the same columns in another order
        // have different shapes. Types and constraints are not part of the shape.
        SqliteStatement columns(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
        columns.Bind(1, table);
        std::string list;
        int columnRc = SQLITE_OK;
        while ((columnRc = columns.Step()) == SQLITE_ROW) {
            list += (list.empty() ? "" : ",") + columns.Text(0);
        }
        // The shape is incomplete here; Inspect and MakeTables look at it after SQLITE_OK alone.
        if (columnRc != SQLITE_DONE) {
            return columnRc;
        }
        shape += table + "(" + list + ");";
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Runs the schema's own SQL in a throwaway in-memory database and reads the shape back, so the
// expected shape follows createSql without a second list to maintain. The result is empty if the
// SQL fails.
std::string ShapeOfFreshFile(const std::string& createSql) {
    sqlite3* db = nullptr;
    std::string shape;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK && Exec(db, createSql) == SQLITE_OK) {
        ReadTableShape(db, shape);
    }
    // sqlite3_open can hand out a handle even when it fails, so the close is on the common path.
    // The statements in ReadTableShape are finalised by then; sqlite3_close would refuse while one
    // was left.
    sqlite3_close(db);
    return shape;
}

// SQLite's integrity reports span lines ("*** in database main ***\nTree 2 page 2 ..."); a log
// line must not.
std::string OneLine(std::string text) {
    const std::string banner = "*** in database main ***";
    if (text.starts_with(banner)) {
        text.erase(0, banner.size());
    }
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Completes the "cannot be ..." line that Settle logs. A checkpoint is told as a write, since to
// the player both mean that changes may not reach the file.
std::string Doing(SqliteDatabase::Operation operation) {
    switch (operation) {
    case SqliteDatabase::Operation::Open:
        return "opened for writing";
    case SqliteDatabase::Operation::Make:
        return "made";
    case SqliteDatabase::Operation::Read:
        return "read";
    case SqliteDatabase::Operation::Write:
    case SqliteDatabase::Operation::Checkpoint:
        break;
    }
    return "written";
}

// Local time to the second, such as "20250131-235959". Two calls within a second give the same
// text, which is why SetAsidePath also numbers its names.
std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Appends to the whole name instead of replacing the extension: "leaderboard.db" becomes
// "leaderboard.db-wal", the name SQLite itself uses.
std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
    return std::filesystem::path(file.string() + suffix);
}
} // namespace

// --- SqliteStatement ---

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    // A failed prepare is remembered in status, not thrown. Bind then does nothing and Step
    // returns the error, so a caller can chain the calls and check the last result. One statement
    // is compiled; text after its semicolon is ignored.
    status = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement);
}

// SQLITE_TRANSIENT has SQLite copy the text at once, so the caller's string may be gone before
// Step. Indexes count from 1, unlike the columns read back, which count from 0.
SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    if (status == SQLITE_OK) {
        // The length is passed, so a key with an embedded NUL is stored whole.
        status =
            sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (status == SQLITE_OK) {
        status = sqlite3_bind_int64(statement, index, value);
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
    if (status == SQLITE_OK) {
        status = sqlite3_bind_double(statement, index, value);
    }
    return *this;
}

// Returns SQLite's raw code: SQLITE_ROW while there is a row to read, SQLITE_DONE at the end,
// otherwise the error, which may be one kept from the prepare or a bind.
int SqliteStatement::Step() {
    if (status != SQLITE_OK) {
        return status;
    }
    return sqlite3_step(statement);
}

// For statements whose rows don't matter. SQLITE_DONE becomes SQLITE_OK because Write commits its
// body's work on SQLITE_OK alone, so a body can return this result directly.
int SqliteStatement::Run() {
    int rc = SQLITE_OK;
    while ((rc = Step()) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Tells how the value is stored. Ask before reading the column as another type, because SQLite
// leaves the reported type undefined after a conversion.
bool SqliteStatement::IsInteger(int column) const {
    return sqlite3_column_type(statement, column) == SQLITE_INTEGER;
}

bool SqliteStatement::IsFloat(int column) const {
    return sqlite3_column_type(statement, column) == SQLITE_FLOAT;
}

// SQLite converts where it must, and NULL reads as 0; check IsInteger first where that difference
// matters.
std::int64_t SqliteStatement::Integer(int column) const {
    return sqlite3_column_int64(statement, column);
}

double SqliteStatement::Float(int column) const {
    return sqlite3_column_double(statement, column);
}

std::string SqliteStatement::Text(int column) const {
    // The text is fetched before its length: this call may convert the value to UTF-8, and the
    // byte count must be that of the converted form. Using the count keeps embedded NULs; a NULL
    // column gives an empty string.
    const unsigned char* text = sqlite3_column_text(statement, column);
    const int bytes = sqlite3_column_bytes(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes))
                : std::string();
}

// --- SqliteDatabase ---

SqliteDatabase::SqliteDatabase(std::filesystem::path file, Schema schema, LogSink log,
                               std::chrono::milliseconds busyTimeout, Access access)
    : file(std::move(file)), schema(std::move(schema)),
      expectedShape(ShapeOfFreshFile(this->schema.createSql)), log(std::move(log)), busyTimeout(busyTimeout),
      access(access) {
    // Failure to open is logged, not thrown, so the object exists either way and its Read and
    // Write return false. The expected shape above is built from this->schema because the
    // parameter has already been moved from; that requires schema to be declared before
    // expectedShape.
    Open();
}

SqliteDatabase::~SqliteDatabase() {
    Disconnect();
}

// Runs the body in one transaction: it is committed if the body returns SQLITE_OK and rolled back
// on an error. False means the change is not stored, even when Settle has meanwhile opened a fresh
// file, so the caller must keep it and write it again.
bool SqliteDatabase::Write(const std::function<int(sqlite3*)>& body) {
    if (!EnsureOpen()) {
        return false;
    }
    if (readOnly) {
        Report(Problem::Unwritable,
               schema.what + " " + file.string() +
                   " is read-only; playing on with what is in memory, changes last until the game quits");
        return false;
    }
    // IMMEDIATE takes the write lock now, so waiting for another instance happens before the body
    // runs, not halfway through it.
    int rc = Exec(db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        rc = body(db);
    }
    if (rc == SQLITE_OK) {
        rc = Exec(db, "COMMIT");
    }
    // SQLite ends the transaction itself on some errors, such as a full disk, and a ROLLBACK would
    // then fail. Autocommit still being off shows that a transaction is open. This must come
    // before Settle, which may close the connection.
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) {
        Exec(db, "ROLLBACK");
    }
    return Settle(rc, Operation::Write);
}

// The body runs without an enclosing transaction, so two statements in it may see different states
// if another instance commits in between.
bool SqliteDatabase::Read(const std::function<int(sqlite3*)>& body) {
    // A file that was busy at open is tried again by the next write, not by every read.
    if (state != State::Open) {
        return false;
    }
    return Settle(body(db), Operation::Read);
}

void SqliteDatabase::Checkpoint() {
    if (state != State::Open || readOnly) {
        return;
    }
    // A full checkpoint syncs the log, copies it into the database file and syncs that too.
    Settle(sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr),
           Operation::Checkpoint);
}

// --- opening ---

std::string SqliteDatabase::FileTypeProblem(const std::filesystem::path& file) {
    // The empty suffix checks the database file itself, before its companions. The first problem
    // found is the one reported.
    for (const char* suffix : {"", "-wal", "-journal", "-shm"}) {
        if (std::string problem = RegularFile::ProblemWith(WithSuffix(file, suffix).string());
            !problem.empty()) {
            return problem;
        }
    }
    return {};
}

// Connects, inspects what is there, then acts on the verdict. The early returns leave the state
// Closed, which EnsureOpen does not retry; Busy is the state that gets another attempt.
void SqliteDatabase::Open() {
    state = State::Closed;
    readOnly = false;
    unwritableReason.clear();
    // A FIFO would block SQLite's open for ever, a device feed it whatever it holds, and a link
    // to nothing would have SQLite make the file it points at: the file and its companions must
    // be regular files or missing.
    if (const std::string notAFile = FileTypeProblem(file); !notAFile.empty()) {
        Report(Problem::Unreadable, schema.what + " " + notAFile + "; playing on with what is in memory");
        return;
    }
    std::error_code error;
    // A listing must leave the disk as it found it, so it makes neither directory nor file.
    if (access == Access::Listing) {
        if (!std::filesystem::exists(file, error)) {
            return; // nothing stored yet: nothing to list
        }
    } else if (std::filesystem::create_directories(file.parent_path(), error); error) {
        Report(Problem::Unwritable, schema.what + ": cannot make the data directory " +
                                        file.parent_path().string() + " (" + error.message() +
                                        "); playing on with what is in memory");
        return;
    }
    // A file that exists but won't open for writing is tried once more as immutable. Connect logs
    // its own final failure, so nothing is added here.
    if (!Connect(false) && !(std::filesystem::exists(file, error) && Connect(true))) {
        return;
    }
    // Opening a connection reads little or nothing of the file, so damage, locks and missing
    // permissions first show up when it is queried.
    Inspection inspection = Inspect();
    if (inspection.verdict == Verdict::ReadOnly || inspection.verdict == Verdict::Unreadable) {
        // A WAL file in a directory we cannot write, or on a disk with no room left: SQLite
        // cannot make the shared-memory file it reads through, so read the file as it stands
        // (what it holds must not be lost for the launch, nor later be overwritten by defaults).
        Disconnect();
        if (!Connect(true)) {
            return;
        }
        // Saved before the second inspection overwrites it, for the line MakeReady logs: a reason
        // gives "cannot be written (reason)", an empty one "is read-only".
        unwritableReason = inspection.verdict == Verdict::Unreadable ? inspection.detail : std::string();
        inspection = Inspect();
    }
    switch (inspection.verdict) {
    case Verdict::Usable:
    case Verdict::Empty:
        MakeReady(inspection.verdict);
        return;
    case Verdict::Busy:
        // The connection stays in place until EnsureOpen, called by the next Write, drops it and
        // runs Open again.
        state = State::Busy;
        Report(Problem::Busy, schema.what + " " + file.string() + " stayed busy for " +
                                  std::to_string(busyTimeout.count()) +
                                  " ms (another instance of the game?); opening it again at the next write");
        return;
    case Verdict::Damaged:
    case Verdict::OtherSchema:
        // setAsideOnce stops the recursion: if the fresh file is also rejected, the second pass
        // falls through to the report below instead of renaming files without end. Opened clears
        // it. When SetAside itself fails it has already logged why, so the condition below adds no
        // second line.
        if (access == Access::Game && !setAsideOnce && SetAside(inspection)) {
            setAsideOnce = true;
            Open();
            return;
        }
        Disconnect();
        if (access == Access::Listing || setAsideOnce) {
            Report(Problem::Unreadable,
                   schema.what + " " + file.string() + " cannot be read (" + inspection.detail + ")");
        }
        return;
    case Verdict::ReadOnly:
    case Verdict::Unreadable:
        Disconnect();
        Report(Problem::Unreadable, schema.what + " " + file.string() + " cannot be read (" +
                                        inspection.detail + "); playing on with what is in memory");
        return;
    }
}

bool SqliteDatabase::Connect(bool immutable) {
    // Without SQLITE_OPEN_CREATE, a listing cannot make the file even if it disappears after
    // Open's check.
    const int flags = immutable ? SQLITE_OPEN_READONLY
                                : SQLITE_OPEN_READWRITE | (access == Access::Game ? SQLITE_OPEN_CREATE : 0);
    const std::string uri = SqliteUri(file, immutable ? "immutable=1" : "");
    // SQLITE_OPEN_URI makes SQLite honour the "immutable=1" query. NOMUTEX drops the connection's
    // own locking, so two threads must not use it at the same time.
    const int rc = sqlite3_open_v2(uri.c_str(), &db, flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // Copied before Disconnect, since the message belongs to the connection. The handle is
        // null when SQLite could not even allocate it.
        const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        Disconnect();
        std::error_code error;
        const bool exists = std::filesystem::exists(file, error);
        // An existing file that fails the first, writable attempt is not reported yet, because
        // Open tries it again as immutable.
        if (immutable || !exists) {
            Report(Problem::Unreadable, schema.what + " " + file.string() +
                                            (exists ? " cannot be opened (" : " cannot be made (") + reason +
                                            "); playing on with what is in memory");
        }
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
    // SQLite may quietly open a write-protected file read-only although writing was asked for, so
    // the connection is asked what it got.
    readOnly = immutable || sqlite3_db_readonly(db, "main") == 1;
    return true;
}

// Clearing the handle makes a second call harmless, as closing null does nothing; Open relies on
// this after a failed SetAside.
void SqliteDatabase::Disconnect() {
    // The last connection to close folds the log back into the file.
    sqlite3_close_v2(db);
    db = nullptr;
}

bool SqliteDatabase::EnsureOpen() {
    if (state == State::Busy) {
        Disconnect();
        Open();
    }
    return state == State::Open;
}

SqliteDatabase::Inspection SqliteDatabase::Inspect() const {
    const auto failure = [this](int rc) -> Inspection {
        if (IsDamage(rc)) {
            return {Verdict::Damaged, ErrorText(rc)};
        }
        if (IsBusy(rc)) {
            return {Verdict::Busy, ErrorText(rc)};
        }
        if ((rc & 0xff) == SQLITE_READONLY) {
            return {Verdict::ReadOnly, ErrorText(rc)};
        }
        return {Verdict::Unreadable, ErrorText(rc)};
    };
    {
        // quick_check gives a single "ok" row or rows describing problems, of which the first is
        // enough for the log. It skips comparing indexes with their tables, which keeps it faster
        // than integrity_check. The block finalises the statement before the next queries.
        SqliteStatement check(db, "PRAGMA quick_check");
        const int rc = check.Step();
        if (rc == SQLITE_ROW && check.Text(0) != "ok") {
            return {Verdict::Damaged, OneLine(check.Text(0))};
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            return failure(rc);
        }
    }
    std::string shape;
    if (const int rc = ReadTableShape(db, shape); rc != SQLITE_OK) {
        return failure(rc);
    }
    // Decided before the ids are read: a new file has 0 for both and would otherwise be taken for
    // another program's.
    if (shape.empty()) {
        return {Verdict::Empty, {}};
    }
    SqliteStatement ids(
        db, "SELECT application_id, user_version FROM pragma_application_id, pragma_user_version");
    if (const int rc = ids.Step(); rc != SQLITE_ROW) {
        return failure(rc);
    }
    const std::int64_t applicationId = ids.Integer(0);
    const std::int64_t version = ids.Integer(1);
    // Compared before the ids so that the log names the differing tables, which says more than a
    // version number.
    if (shape != expectedShape) {
        return {Verdict::OtherSchema, "tables " + shape + " where " + expectedShape + " was expected"};
    }
    if (applicationId != kApplicationId || version != kSchemaVersion) {
        return {Verdict::OtherSchema, "application id " + std::to_string(applicationId) +
                                          ", schema version " + std::to_string(version)};
    }
    return {Verdict::Usable, {}};
}

// The order matters: EnableWal may find the file read-only, and both MakeTables and the report
// below depend on that.
bool SqliteDatabase::MakeReady(Verdict verdict) {
    if (access == Access::Listing) {
        if (verdict == Verdict::Empty) {
            Disconnect(); // nothing stored yet: nothing to list
            return false;
        }
        return Opened();
    }
    if (!readOnly && !EnableWal()) {
        return false;
    }
    if (verdict == Verdict::Empty && !MakeTables()) {
        return false;
    }
    // The file still counts as open, so reads work while Write refuses. Reporting it here also
    // keeps Write from logging the same problem again.
    if (readOnly) {
        Report(Problem::Unwritable,
               schema.what + " " + file.string() +
                   (unwritableReason.empty() ? " is read-only"
                                             : " cannot be written (" + unwritableReason + ")") +
                   "; playing on with what is in memory, changes last until the game quits");
    }
    return Opened();
}

bool SqliteDatabase::EnableWal() {
    SqliteStatement wal(db, "PRAGMA journal_mode = WAL");
    const int rc = wal.Step();
    if (rc != SQLITE_ROW) {
        // Set before Settle: Busy lets the next Write try again, Closed does not. As neither is
        // Open, Settle will not set the file aside from here.
        state = IsBusy(rc) ? State::Busy : State::Closed;
        return Settle(rc, Operation::Open);
    }
    // A file that cannot switch to WAL (its directory is read-only) stays readable.
    readOnly = wal.Text(0) != "wal";
    // Committed transactions survive the process being killed; Checkpoint adds power cuts.
    Exec(db, "PRAGMA synchronous = NORMAL");
    return true;
}

bool SqliteDatabase::MakeTables() {
    if (readOnly) {
        Disconnect();
        Report(Problem::Unwritable, schema.what + " " + file.string() +
                                        " cannot be made (read-only); playing on with what is in memory");
        return false;
    }
    // Two instances starting together both find an empty file: the tables are made inside a
    // write transaction, and only if they are still missing.
    int rc = Exec(db, "BEGIN IMMEDIATE");
    std::string shape;
    if (rc == SQLITE_OK) {
        rc = ReadTableShape(db, shape);
    }
    // If another instance made the tables since Inspect, nothing is left to do and the COMMIT ends
    // an empty transaction. The ids are written in the same transaction as the tables, so a crash
    // cannot leave tables without them.
    if (rc == SQLITE_OK && shape.empty()) {
        rc = Exec(db, schema.createSql + ";PRAGMA application_id = " + std::to_string(kApplicationId) +
                          ";PRAGMA user_version = " + std::to_string(kSchemaVersion));
    }
    if (rc == SQLITE_OK) {
        rc = Exec(db, "COMMIT");
    }
    if (rc != SQLITE_OK) {
        if (!sqlite3_get_autocommit(db)) {
            Exec(db, "ROLLBACK");
        }
        state = IsBusy(rc) ? State::Busy : State::Closed;
        return Settle(rc, Operation::Make);
    }
    return true;
}

// The epoch goes up at each successful opening. A caller that remembers the last value it saw can
// tell that the file may have been replaced and write out again what it holds.
bool SqliteDatabase::Opened() {
    state = State::Open;
    setAsideOnce = false;
    ++epoch;
    return true;
}

bool SqliteDatabase::SetAside(const Inspection& inspection) {
    // Closing would fold a -wal into the damaged file and delete it: keep both as they are.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Disconnect();
    const std::filesystem::path target = SetAsidePath();
    const std::string what =
        schema.what + " " + file.string() +
        (inspection.verdict == Verdict::Damaged ? " is damaged (" : " holds another schema (") +
        inspection.detail + ")";
    std::error_code error;
    // The target is in the same directory, so this is a plain rename and no data is copied. If it
    // fails, the companions are left where they are, beside the file they belong to.
    std::filesystem::rename(file, target, error);
    if (error) {
        Report(Problem::Unreadable, what + " and cannot be set aside (" + error.message() +
                                        "); playing on with what is in memory");
        return false;
    }
    // The companions take the new name plus their suffix, such as
    // "leaderboard.damaged-20250131-235959.db-wal", so SQLite still finds the log when the
    // set-aside file is opened.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path companion = WithSuffix(file, suffix);
        if (std::filesystem::exists(companion, error)) {
            std::filesystem::rename(companion, WithSuffix(target, suffix), error);
            if (error) {
                // Left in place it would be read as the log of the fresh file.
                std::filesystem::remove(companion, error);
            }
        }
    }
    // Logged directly, not through Report: this is an event, and recording it as a lasting problem
    // could silence a later one.
    log(what + "; set aside as " + target.string() + ", starting a fresh one");
    return true;
}

std::filesystem::path SqliteDatabase::SetAsidePath() const {
    const std::filesystem::path directory = file.parent_path();
    const std::string base = file.stem().string() + ".damaged-" + Timestamp();
    const std::string extension = file.extension().string();
    std::filesystem::path candidate = directory / (base + extension);
    std::error_code error;
    // Counting starts at 2, so a second file set aside within the same second ends in "-2" before
    // its extension.
    for (int n = 2; std::filesystem::exists(candidate, error); ++n) {
        candidate = directory / (base + "-" + std::to_string(n) + extension);
    }
    return candidate;
}

// --- outcomes ---

bool SqliteDatabase::Settle(int rc, Operation operation) {
    const bool writing = operation != Operation::Read;
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) {
        // Only a committed transaction shows the file takes writes again: a checkpoint with
        // nothing to copy, or a read, succeeds on a full disk all the same.
        const bool committed = operation == Operation::Write || operation == Operation::Make;
        if (committed && (writesFailing || problem == Problem::Busy)) {
            log(schema.what + " " + file.string() + " is written again; what was kept in memory is stored");
            problem = Problem::None;
            writesFailing = false;
        }
        return true;
    }
    // The state test keeps this to damage met while running; during opening, Open handles the
    // verdict itself. The error text is taken before SetAside closes the connection. The result is
    // false even if the fresh file opens, because the change did not reach it.
    if (IsDamage(rc) && access == Access::Game && state == State::Open) {
        // Found damaged mid-run: set it aside and start afresh; the caller writes out what it holds.
        if (SetAside({Verdict::Damaged, ErrorText(rc)})) {
            setAsideOnce = true;
            Open();
        } else {
            state = State::Closed;
        }
        return false;
    }
    if (IsBusy(rc)) {
        Report(Problem::Busy,
               schema.what + " " + file.string() + " stayed busy for " + std::to_string(busyTimeout.count()) +
                   " ms (another instance of the game?); the change is kept and written later");
        return false;
    }
    Report(writing ? Problem::Unwritable : Problem::Unreadable,
           schema.what + " " + file.string() + " cannot be " + Doing(operation) + " (" + ErrorText(rc) +
               "); playing on with what is in memory");
    return false;
}

void SqliteDatabase::Report(Problem kind, const std::string& line) {
    // A lasting problem is told once, not at every write; writes that fail are told once until
    // one is committed again, whatever else was told in between.
    if (problem == kind || (kind == Problem::Unwritable && writesFailing)) {
        return;
    }
    problem = kind;
    writesFailing = writesFailing || kind == Problem::Unwritable;
    log(line);
}

std::string SqliteDatabase::ErrorText(int rc) const {
    // The connection's message is more precise but describes its latest call. After a full disk
    // (13) and a successful ROLLBACK its code is 0, so the general text for 13 is used instead.
    return db && (sqlite3_errcode(db) & 0xff) == (rc & 0xff) ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// Escapes the path so that '?', '#' and '%' in it are not read as URI syntax: "/tmp/a b?.db" with
// "immutable=1" gives "file:/tmp/a%20b%3F.db?immutable=1". The query is added as it stands, so the
// caller must pass it already well formed.
std::string SqliteUri(const std::filesystem::path& file, std::string_view query) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    std::string uri = "file:";
    // Bytes are taken as unsigned so that those above 0x7F print as two hex digits: "é" in UTF-8
    // becomes "%C3%A9". With a signed char the value would be negative and print too long for the
    // buffer.
    for (const unsigned char c : (error ? file : absolute).string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    if (!query.empty()) {
        uri += "?";
        uri += query;
    }
    return uri;
}
