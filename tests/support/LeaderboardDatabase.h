// tests/support/LeaderboardDatabase.h — a throw-away PostgreSQL cluster for tests of the online
// leaderboard, made by tools/leaderboard-cluster exactly as tools/leaderboard-server makes it: in
// a fresh directory under the system's temporary directory, on a Unix socket only, owned by the
// postgres account when the tests run as root. Removed with the object.
#pragma once
#include <string>
#include <utility>

class LeaderboardDatabase {
public:
    // Creates and starts the cluster; throws std::runtime_error, with the tool's words, when it
    // cannot.
    LeaderboardDatabase();
    ~LeaderboardDatabase();
    LeaderboardDatabase(const LeaderboardDatabase&) = delete;
    LeaderboardDatabase& operator=(const LeaderboardDatabase&) = delete;

    // the libpq connection string of its database ("host=DIR dbname=pullstar user=pullstar")
    const std::string& ConnectionString() const { return connectionString; }
    const std::string& Directory() const { return directory; }

    // a fast shutdown (every session is ended) and a start again
    void Stop();
    void Start();

    // Runs SQL through psql and returns its unaligned output ("a|b" rows, one a line, without the
    // last newline); throws std::runtime_error when psql fails.
    std::string Sql(const std::string& sql) const;
    // How many (board, bucket size, bucket) counts differ from the players whose best lies in
    // that bucket, either way, for the coarse and the fine buckets ("0" when the rank's counts
    // agree with the scores; a count of a size the service does not use is a difference too).
    std::string BucketsThatDisagree() const;
    // N players with random scores on a board; player I's token is I in 64 hex digits
    void Seed(int players, const std::string& board) const;

    // Runs `tools/leaderboard-cluster COMMAND DIR` and returns its exit code and what it wrote,
    // for commands that may be refused.
    std::pair<int, std::string> TryCluster(const std::string& command) const;
    // the PID of the server on its data directory, from the lock file PostgreSQL keeps there
    std::string PostmasterPid() const;
    // what the server has logged so far
    std::string ServerLog() const;

    // the token of a seeded player
    static std::string SeededToken(long player);

private:
    std::string Cluster(const std::string& arguments) const;

    std::string directory;
    std::string connectionString;
};

// 'text' quoted for a POSIX shell
std::string ShellQuoted(const std::string& text);
