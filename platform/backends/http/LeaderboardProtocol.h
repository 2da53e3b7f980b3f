// platform/backends/http/LeaderboardProtocol.h — what the game says to the leaderboard service and
// what its answers mean, apart from how they travel: it signs the player in (registering them the
// first time), serves look-ups and the leaderboard screen, and delivers reported scores through
// the outbox. It makes one exchange at a time: Next() says which, Answered() takes its reply. The
// transport calls both from one thread; every time is passed in, so the rules can be played
// through without a network or a clock.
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
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/http/AccountFile.h"
#include "platform/backends/http/LeaderboardWorker.h"
#include "platform/backends/http/ScoreOutbox.h"
#include "platform/backends/http/ServiceExchange.h"

class LeaderboardProtocol {
public:
    using Clock = std::chrono::steady_clock;
    using Answer = LeaderboardWorker::Answer;

    explicit LeaderboardProtocol(HttpLeaderboardOptions options);

    // what the game asks for
    void SignIn(Clock::time_point now);
    void LookUp(std::uint64_t request, const std::string& board);
    // Kept in the outbox at once, and sent when signed in.
    void Report(const std::string& board, std::int64_t score);
    void FetchScreen(const std::string& board);
    // No new work: look-ups waiting are dropped, a report on its way is finished, and what is
    // unsent gets one last try unless the service has been failing.
    void Stop();

    // The exchange to make now, or nothing (one is in flight, there is nothing to do, or what
    // there is waits for WakeAt()).
    std::optional<ServiceRequest> Next(Clock::time_point now);
    // The reply to the exchange Next() gave.
    void Answered(const ServiceReply& reply, Clock::time_point now);
    // When Next() has something without anything asked meanwhile.
    std::optional<Clock::time_point> WakeAt() const;
    // After Stop(), once Next() has nothing more to send: the transport may end.
    bool Ended() const;
    // The sign-in asked for has come to an end: signed in, or failed at least once.
    bool SignInSettled() const { return signedIn || signInBackoff > 0.0; }

    std::vector<Answer> TakeAnswers();
    // How many times the account file or the outbox was written: a page copies its files out after.
    int FileWrites() const { return fileWrites; }

    // The request for the best ten of `board`, and what its reply holds; the lines of what went
    // wrong go to `log`. For the tools, which ask and wait.
    static ServiceRequest TopTenRequest(const std::string& board);
    static std::optional<std::vector<LeaderboardRow>>
    TopTenOf(const HttpLeaderboardOptions& options, const ServiceReply& reply,
             const std::function<void(const std::string&)>& log);

private:
    struct Request {
        bool screen = false; // else a look-up
        std::uint64_t id = 0;
        std::string board;
    };
    enum class Step { None, CheckToken, Register, LookUp, ScreenRows, ScreenOwn, Send };

    ServiceRequest Begin(Step step, ServiceRequest request);
    void Post(Answer answer);
    void Tell(const std::string& kind, const std::string& text);
    void TellFailure(const ServiceReply& reply, const std::string& what);
    static std::string BoardPath(const std::string& board);
    Clock::time_point After(double seconds, Clock::time_point now) const;
    double Longer(double backoff) const;

    std::optional<ServiceRequest> NextSignIn();
    std::optional<ServiceRequest> NextRequest();
    std::optional<ServiceRequest> NextSend(Clock::time_point now);
    std::optional<ServiceRequest> FirstSend();
    void CheckedToken(const ServiceReply& reply, Clock::time_point now);
    void Registered(const ServiceReply& reply, Clock::time_point now);
    ServiceRequest RegisterRequest() const;
    void SignInFailed(Clock::time_point now);
    void SignedIn(Clock::time_point now);
    void Forgotten();
    void ServedLookUp(const ServiceReply& reply, Clock::time_point now);
    void ServedRows(const ServiceReply& reply);
    void ServedOwn(const ServiceReply& reply, Clock::time_point now);
    // The signed-in player's record in a "my score" reply; `noScore` for a 404.
    std::optional<ScoreRecord> OwnRecord(const ServiceReply& reply, bool& noScore, Clock::time_point now);
    void Sent(const ServiceReply& reply, Clock::time_point now);
    void SendPassEnded(std::optional<double> wait, Clock::time_point now);
    void Keep(const UnsentScore& score);
    void Remove(const UnsentScore& score);
    std::vector<UnsentScore> AllUnsent();

    HttpLeaderboardOptions options;
    const std::string service; // the URL accounts and unsent scores are kept under
    AccountFile accounts;
    ScoreOutbox outbox;

    bool started = false;
    bool stopping = false;
    bool sentAtStop = false; // the last try at what is unsent has begun
    bool ended = false;
    bool signedIn = false;
    Clock::time_point nextSignIn{};
    Clock::time_point nextSend{};
    bool unsentWaiting = false;
    bool reportedDuringPass = false;
    std::deque<Request> requests;
    std::vector<Answer> answers;
    std::set<std::string> told; // kinds of failure already told

    // the exchange in flight, and what it is part of
    Step step = Step::None;
    std::optional<std::pair<Step, ServiceRequest>> followUp; // the next step of the same errand
    Request serving;
    std::vector<LeaderboardRow> screenRows;
    std::vector<UnsentScore> sending; // this pass over the unsent, the first one in flight

    std::optional<ServiceAccount> account;
    std::map<std::string, std::int64_t> unsentInMemory; // by board, for an outbox file that cannot be written
    double signInBackoff = 0.0;
    double sendBackoff = 0.0;
    bool reRegistered = false;
    int fileWrites = 0;
};
