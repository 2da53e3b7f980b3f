// platform/backends/http/LeaderboardWorker.h — the online leaderboard's own thread: it signs the
// player in (registering them the first time), serves look-ups, and delivers reported scores
// through the outbox, so that no frame ever waits for the network.
//
// What it does when the service misbehaves:
//  - cannot be reached, times out, answers 5xx: not signed in; tries again after 1 s, then after
//    twice as long each time, never more often than once every 30 s once that is reached.
//  - a look-up that fails in any way but a 404 is never answered (the game may wait for ever);
//    a report that fails stays in the outbox and goes with the next successful exchange.
//  - 401 to a known token: the service has forgotten the player; they register again.
//  - each kind of failure is told once, in one line.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/backends/http/AccountFile.h"
#include "platform/backends/http/ScoreOutbox.h"
#include "platform/backends/http/ServiceConnection.h"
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

    // Starts the thread. It keeps the worker alive for as long as it runs.
    static std::shared_ptr<LeaderboardWorker> Start(HttpLeaderboardOptions options);
    ~LeaderboardWorker();

    // from the main thread
    void SignIn();
    void LookUp(std::uint64_t request, const std::string& board);
    void Report(const std::string& board, std::int64_t score);
    void FetchScreen(const std::string& board);
    std::vector<Answer> TakeAnswers();
    // No new work: the exchange in flight gets its timeout, every report is put in the outbox,
    // what is unsent gets one last try (unless the service has been failing), and the thread
    // ends. Returns whether it has ended by `deadline`.
    bool Stop(std::chrono::steady_clock::time_point deadline);

    // The best ten of `board` as "rank name score" lines, asked at once and waited for (the tools
    // do this, not the game); the lines of what went wrong go to `log`. Nothing when it failed.
    static std::optional<std::vector<LeaderboardRow>>
    TopTen(const HttpLeaderboardOptions& options, const std::string& board,
           const std::function<void(const std::string&)>& log);

private:
    using Clock = std::chrono::steady_clock;
    struct Request {
        bool screen = false; // else a look-up
        std::uint64_t id = 0;
        std::string board;
    };

    explicit LeaderboardWorker(HttpLeaderboardOptions options);
    void Run();
    void Post(Answer answer);
    void Tell(const std::string& kind, const std::string& text);
    void TellFailure(const ServiceReply& reply, const std::string& what);
    std::string BoardPath(const std::string& board);

    // on the thread, without the lock
    void TrySignIn();
    std::optional<ServiceAccount> Register();
    void Serve(const Request& request);
    void ServeLookUp(const Request& request);
    void ServeScreen(const Request& request);
    void Keep(const UnsentScore& score);
    void SendUnsent();
    std::optional<ScoreRecord> OwnRecord(const std::string& board, bool& noScore);
    void Forgotten();

    HttpLeaderboardOptions options;
    const std::string service; // the URL accounts and unsent scores are kept under
    ServiceConnection connection;
    AccountFile accounts;
    ScoreOutbox outbox;

    // shared with the main thread, under `mutex`
    std::mutex mutex;
    std::condition_variable wake;
    bool started = false;
    bool stopping = false;
    bool sentAtStop = false;
    bool ended = false;
    std::condition_variable endedChanged;
    std::deque<Request> requests;
    std::vector<UnsentScore> reports;
    std::vector<Answer> answers;
    std::set<std::string> told; // kinds of failure already told
    bool signedIn = false;
    Clock::time_point nextSignIn{};
    Clock::time_point nextSend{};
    bool unsentWaiting = false;

    // the thread's own
    std::optional<ServiceAccount> account;
    std::map<std::string, std::int64_t> unsentInMemory; // by board, for an outbox file that cannot be written
    double signInBackoff = 0.0;
    double sendBackoff = 0.0;
    bool reRegistered = false;
};
