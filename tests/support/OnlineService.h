// tests/support/OnlineService.h — one pullstar-leaderboard process on a test database, listening
// on a free loopback port. Its stderr is kept, so tests can read its start, stop and failure
// lines. Stopped (SIGTERM) with the object.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

class LeaderboardDatabase;

class OnlineService {
public:
    // Starts the service with --database ... and `options` (and --listen 127.0.0.1:0 unless they
    // say where), and waits for its start line; throws std::runtime_error with its log when it
    // exits instead.
    explicit OnlineService(const LeaderboardDatabase& database, std::vector<std::string> options = {});
    ~OnlineService();
    OnlineService(const OnlineService&) = delete;
    OnlineService& operator=(const OnlineService&) = delete;

    // "http://127.0.0.1:PORT" (https:// with --tls-cert)
    const std::string& Url() const { return url; }
    int Port() const { return port; }

    // SIGTERM, then waits (a minute at most, then SIGKILL); returns the exit code (-1 when it died
    // of a signal)
    int Stop();
    // SIGKILL, then waits
    void Kill();
    bool IsRunning() const { return pid > 0; }
    // everything it wrote to stderr so far
    std::string Log() const;

    // Runs the service to its end with these arguments alone (no --listen/--database added) and
    // returns {exit code, stderr}: for options that refuse to start.
    static std::pair<int, std::string> RunToEnd(const std::vector<std::string>& arguments);

private:
    int Wait();
    bool ReadListeningUrl(const std::string& log);

    std::string logPath;
    std::string url;
    int port = 0;
    pid_t pid = -1;
};
