// platform/backends/http/LeaderboardWorker.h — what carries the online leaderboard's requests to
// the service and its answers back, so that no frame ever waits for the network. The protocol
// (LeaderboardProtocol) is the same everywhere; the transport is the build's own: on the desktop
// a thread of its own with sockets (ThreadedLeaderboardWorker), in the page the browser's fetch
// (FetchLeaderboardWorker).
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/http/ServiceUrl.h"
#include "platform/services/LeaderboardClient.h"

struct HttpLeaderboardOptions {
    ServiceUrl url;
    std::string caFile;                   // a private CA the service's certificate may come from
    std::filesystem::path dataDirectory;  // account.json and the outbox
    std::string player;                   // the name a new player registers with
    std::string shownBoard = "HighScore"; // the board the leaderboard screen shows
    std::chrono::milliseconds timeout{2000};
    double firstRetry = 1.0;    // seconds after the first failure; doubles after each failure
    double longestRetry = 30.0; // and never grows beyond this
};

class LeaderboardWorker {
public:
    // What the worker hands back to the main thread.
    struct Answer {
        enum class Kind {
            SignedIn, // `record.player` is the name signed in with
            Score,    // to look-up `request`: `record`, or none for "no score"
            Dropped,  // look-up `request` will never be answered
            Screen,   // `screen` as the service has it now
            Line,     // `line` for the log
        };
        Kind kind = Kind::Line;
        std::uint64_t request = 0;
        std::string board;
        std::optional<ScoreRecord> record;
        LeaderboardScreen screen;
        std::string line;
    };

    // Starts the build's own worker. What it has in flight keeps it alive for as long as it runs.
    static std::shared_ptr<LeaderboardWorker> Start(HttpLeaderboardOptions options);
    virtual ~LeaderboardWorker() = default;

    // from the main thread
    virtual void SignIn() = 0;
    virtual void LookUp(std::uint64_t request, const std::string& board) = 0;
    virtual void Report(const std::string& board, std::int64_t score) = 0;
    virtual void FetchScreen(const std::string& board) = 0;
    virtual std::vector<Answer> TakeAnswers() = 0;
    // Blocks until the sign-in asked for has come to an end or `deadline` passes, where the
    // transport can wait without holding up its own answers (a page's cannot).
    virtual void AwaitSignIn(std::chrono::steady_clock::time_point deadline) { (void)deadline; }
    // No new work: every report is put in the outbox, what is unsent gets one last try, and
    // the worker ends. Returns whether it has ended by `deadline`.
    virtual bool Stop(std::chrono::steady_clock::time_point deadline) = 0;

    // The best ten of `board` as "rank name score" lines, asked at once and waited for (the tools
    // do this, not the game); the lines of what went wrong go to `log`. Nothing when it failed.
    static std::optional<std::vector<LeaderboardRow>>
    TopTen(const HttpLeaderboardOptions& options, const std::string& board,
           const std::function<void(const std::string&)>& log);
};
