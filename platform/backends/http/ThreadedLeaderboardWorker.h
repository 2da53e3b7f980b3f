// platform/backends/http/ThreadedLeaderboardWorker.h — the online leaderboard on the desktop: the
// protocol on a thread of its own, each exchange a blocking HTTP request over a ServiceConnection
// (TLS, timeouts, no redirects). The main thread only hands requests over and takes answers.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/backends/http/LeaderboardProtocol.h"
#include "platform/backends/http/LeaderboardWorker.h"
#include "platform/backends/http/ServiceConnection.h"

class ThreadedLeaderboardWorker final : public LeaderboardWorker {
public:
    // Starts the thread. It keeps the worker alive for as long as it runs.
    static std::shared_ptr<ThreadedLeaderboardWorker> Start(HttpLeaderboardOptions options);
    ~ThreadedLeaderboardWorker() override;

    void SignIn() override;
    void LookUp(std::uint64_t request, const std::string& board) override;
    void Report(const std::string& board, std::int64_t score) override;
    void FetchScreen(const std::string& board) override;
    std::vector<Answer> TakeAnswers() override;
    void AwaitSignIn(std::chrono::steady_clock::time_point deadline) override;
    // The exchange in flight gets its timeout first.
    bool Stop(std::chrono::steady_clock::time_point deadline) override;

private:
    using Clock = std::chrono::steady_clock;
    using Ask = std::function<void(LeaderboardProtocol&, Clock::time_point)>;

    explicit ThreadedLeaderboardWorker(HttpLeaderboardOptions options);
    void Hand(Ask ask);
    void Run();
    void PostAnswers(); // under the lock

    ServiceConnection connection;
    LeaderboardProtocol protocol; // the thread's own

    // shared with the main thread, under `mutex`
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable endedChanged;
    std::vector<Ask> asked; // in the order the game asked
    std::vector<Answer> answers;
    bool stopping = false;
    bool ended = false;
    bool signInSettled = false; // signed in, or the sign-in failed once
};
