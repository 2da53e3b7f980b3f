// platform/backends/sqlite/SqliteDatabase.h — one of the game's SQLite files: opened in WAL mode
// with a busy timeout, checked against the tables it should hold, set aside when damaged.
//
// What can go wrong with a file on a player's machine, and what happens then:
//  - not a database, damaged, or another program's tables: the file (with its -wal and -shm) is
//    renamed with a timestamp, one line names the old and the new path, and a fresh file is made.
//    Nothing is deleted: the old file stays beside the new one for whoever wants it back.
//  - busy (another instance of the game is writing): waited for up to the busy timeout, and if it
//    is still busy the caller keeps the change and writes it later. Never set aside.
//  - cannot be written (read-only directory or file, disk full, I/O error): one line, then the
//    caller plays on with what it holds in memory, trying again at each later write.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement. Values always go in as bound parameters, never pasted into the SQL.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // parameters, numbered from 1 as in SQLite
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, double value);

    // SQLITE_ROW, SQLITE_DONE or the error code; a failed prepare or bind is reported here.
    int Step();
    // Steps to the end; SQLITE_OK when every step succeeded.
    int Run();

    // columns of the current row, numbered from 0
    bool IsInteger(int column) const;
    bool IsFloat(int column) const;
    std::int64_t Integer(int column) const;
    double Float(int column) const;
    std::string Text(int column) const;

private:
    sqlite3_stmt* statement = nullptr;
    int status = 0; // the first failure of prepare or bind, kept for Step
};

class SqliteDatabase {
public:
    using LogSink = std::function<void(const std::string&)>;

    struct Schema {
        std::string what;      // "settings store", "leaderboard": named in every message
        std::string createSql; // every table of a fresh file
    };
    enum class Access {
        Game,    // made when missing; damaged files set aside; written
        Listing, // only read: never made, never set aside, never written
    };

    SqliteDatabase(std::filesystem::path file, Schema schema, LogSink log,
                   std::chrono::milliseconds busyTimeout, Access access = Access::Game);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const std::filesystem::path& File() const { return file; }

    // Counts the times a file became usable: the first open, an open that was busy and
    // succeeded later, a fresh file made after a damaged one was set aside mid-run. When it
    // moves, the caller writes out everything it holds and reads back the rest.
    int Epoch() const { return epoch; }

    // Runs `body` between BEGIN IMMEDIATE and COMMIT, so all of it lands or none. `body`
    // returns SQLITE_OK or the code of the step that failed. False when nothing was written;
    // the reason has been logged (once for a lasting problem).
    bool Write(const std::function<int(sqlite3*)>& body);
    // Runs a read; `body` returns SQLITE_OK or the failing code. False when it could not read.
    bool Read(const std::function<int(sqlite3*)>& body);
    // Moves every committed write into the database file and syncs it, so it survives a power
    // cut and not only the process being killed.
    void Checkpoint();

    // what was being done when SQLite answered, for the log line
    enum class Operation { Open, Make, Read, Write, Checkpoint };

    // Empty when the file and its -wal, -journal and -shm are each a regular file or missing;
    // else "<path>: <what it is instead>" for the first that is not.
    static std::string FileTypeProblem(const std::filesystem::path& file);

private:
    enum class State { Closed, Busy, Open };
    enum class Verdict { Usable, Empty, Damaged, OtherSchema, Busy, ReadOnly, Unreadable };
    enum class Problem { None, Busy, Unwritable, Unreadable };
    struct Inspection {
        Verdict verdict;
        std::string detail;
    };

    // opening
    void Open();
    bool Connect(bool immutable);
    void Disconnect();
    bool EnsureOpen();
    Inspection Inspect() const;
    bool MakeReady(Verdict verdict);
    bool EnableWal();
    bool MakeTables();
    bool Opened();
    bool SetAside(const Inspection& inspection);
    std::filesystem::path SetAsidePath() const;

    // outcomes
    bool Settle(int rc, Operation operation);
    void Report(Problem problem, const std::string& line);
    std::string ErrorText(int rc) const;

    std::filesystem::path file;
    Schema schema;
    std::string expectedShape;
    LogSink log;
    std::chrono::milliseconds busyTimeout;
    Access access;
    sqlite3* db = nullptr;
    State state = State::Closed;
    bool readOnly = false;
    std::string unwritableReason; // why a file we could only read cannot be written, if not read-only
    bool setAsideOnce = false;    // a fresh file that is damaged at once is not set aside again
    Problem problem = Problem::None;
    bool writesFailing = false; // a write failed and none has been committed since
    int epoch = 0;
};

// The SQLite URI of a path, with the characters that URIs reserve escaped.
std::string SqliteUri(const std::filesystem::path& file, std::string_view query = {});
