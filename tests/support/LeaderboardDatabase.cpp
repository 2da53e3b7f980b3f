// tests/support/LeaderboardDatabase.cpp
#include "support/LeaderboardDatabase.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>

#include "support/Cli.h"

namespace {

// Drives a throw-away PostgreSQL cluster by running a command-line tool for each action. The
// constructor creates the cluster and keeps the connection string the tool prints; the destructor
// destroys it and removes its directory. Most actions go through Cluster, which throws when the
// tool fails, while TryCluster hands the exit code back to the caller. Log and PID are read
// straight from files in the cluster's directory.
const std::string clusterTool = std::string(PULLSTAR_SOURCE_DIR) + "/tools/leaderboard-cluster";

struct CommandResult {
    int exitCode = -1;
    std::string out;
};

// Runs a shell command, stdout collected, stderr beside it (so a failure says why).
CommandResult Run(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    // The result still holds -1 here, so a command that could not be started counts as failed.
    if (!pipe)
        return result;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, got);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string WithoutLastNewline(std::string text) {
    // Takes off one newline at most, so "a\n\n" keeps its empty last row as "a\n".
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

std::string ShellQuoted(const std::string& text) {
    // Single quotes stop all expansion by the shell; a quote in the text is written as '\'' so
    // that it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

LeaderboardDatabase::LeaderboardDatabase() : directory(MakeTempDir("pg")) {
    connectionString = WithoutLastNewline(Cluster("create " + ShellQuoted(directory)));
}

LeaderboardDatabase::~LeaderboardDatabase() {
    // Uses Run and an error_code rather than Cluster and the throwing remove_all, because an
    // exception leaving a destructor ends the process.
    Run(clusterTool + " destroy " + ShellQuoted(directory));
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

void LeaderboardDatabase::Stop() {
    Cluster("stop " + ShellQuoted(directory));
}

void LeaderboardDatabase::Start() {
    Cluster("start " + ShellQuoted(directory));
}

std::string LeaderboardDatabase::Sql(const std::string& sql) const {
    return WithoutLastNewline(Cluster("psql " + ShellQuoted(directory) + " -At -c " + ShellQuoted(sql)));
}

std::string LeaderboardDatabase::BucketsThatDisagree() const {
    // the players of every bucket of both sizes the service counts, by their bests
    const std::string counted = "SELECT board, sizes.digits, rank_bucket(score, sizes.digits), count(*)"
                                " FROM scores, (VALUES (2), (4)) AS sizes (digits) GROUP BY 1, 2, 3";
    // Grouping yields no row for an empty bucket, so kept rows that have fallen to zero are left
    // out or they would show up as differences.
    const std::string kept = "SELECT board, digits, bucket, players FROM rank_buckets WHERE players <> 0";
    // EXCEPT works one way only, so both directions are joined. A bucket counted as 5 but kept as
    // 4 appears in each half and adds 2. The inner parentheses matter, as EXCEPT and UNION ALL
    // otherwise apply from left to right.
    return Sql("SELECT count(*) FROM ((" + counted + " EXCEPT " + kept + ") UNION ALL (" + kept + " EXCEPT " +
               counted + ")) AS differences");
}

void LeaderboardDatabase::Seed(int players, const std::string& board) const {
    Cluster("seed " + ShellQuoted(directory) + " " + std::to_string(players) + " " + ShellQuoted(board));
}

std::pair<int, std::string> LeaderboardDatabase::TryCluster(const std::string& command) const {
    // The directory is added after the command, so the command must be one whose last argument is
    // the directory.
    const CommandResult result = Run(clusterTool + " " + command + " " + ShellQuoted(directory));
    return {result.exitCode, result.out};
}

std::string LeaderboardDatabase::PostmasterPid() const {
    // The PID is the file's first line. PostgreSQL removes the file on a clean shutdown, so the
    // result is empty while the server is stopped.
    std::ifstream lock(directory + "/data/postmaster.pid");
    std::string pid;
    std::getline(lock, pid);
    return pid;
}

std::string LeaderboardDatabase::ServerLog() const {
    std::ifstream log(directory + "/postgres.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(log), {});
}

std::string LeaderboardDatabase::SeededToken(long player) {
    // Room for 64 digits and the terminating null. Player 26 gets 62 zeros followed by "1a".
    char token[65];
    std::snprintf(token, sizeof token, "%064lx", player);
    return token;
}

std::string LeaderboardDatabase::Cluster(const std::string& arguments) const {
    const CommandResult result = Run(clusterTool + " " + arguments);
    if (result.exitCode != 0)
        throw std::runtime_error("tools/leaderboard-cluster " + arguments + " failed: " + result.out);
    return result.out;
}
