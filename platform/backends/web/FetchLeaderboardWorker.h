// platform/backends/web/FetchLeaderboardWorker.h — the online leaderboard in the page: the same
// protocol as on the desktop, each exchange a fetch() the browser runs while frames go on. Its
// answer comes back between frames on the page's one thread; the game takes what came from its
// next Update(). Times to try again are checked whenever the game takes answers, so no timer of
// its own is needed. The account and the outbox live in the page's data folder, copied into
// IndexedDB after every write.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/http/LeaderboardProtocol.h"
#include "platform/backends/http/LeaderboardWorker.h"

class FetchLeaderboardWorker final : public LeaderboardWorker,
                                     public std::enable_shared_from_this<FetchLeaderboardWorker> {
public:
    static std::shared_ptr<FetchLeaderboardWorker> Start(HttpLeaderboardOptions options);

    void SignIn() override;
    void LookUp(std::uint64_t request, const std::string& board) override;
    void Report(const std::string& board, std::int64_t score) override;
    void FetchScreen(const std::string& board) override;
    std::vector<Answer> TakeAnswers() override;
    // A page cannot wait: the last try goes out, and its answer is handled whenever it comes;
    // the lines of what went wrong after the stop go to the console (stderr) themselves.
    bool Stop(std::chrono::steady_clock::time_point deadline) override;

    // The browser's answer to fetch `id` (called from the page script).
    static void Fetched(int id, ServiceReply reply);

private:
    explicit FetchLeaderboardWorker(HttpLeaderboardOptions options);
    // Starts the next exchange when none is in flight.
    void Pump();
    void CopyOutIfWritten();
    void TellLateLines();

    HttpLeaderboardOptions options;
    LeaderboardProtocol protocol;
    bool inFlight = false;
    bool stopped = false; // nobody takes answers any more
    int writesCopied = 0;
};
