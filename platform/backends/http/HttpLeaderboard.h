// platform/backends/http/HttpLeaderboard.h — the leaderboard client of an online service that
// many players share (pullstar-leaderboard, or anything speaking its protocol over HTTP).
//
// The network is the worker's; this side only hands requests over and, from Update() on the main
// thread, delivers what came back: the sign-in notification, look-up answers and the leaderboard
// screen's rows, each no earlier than the frame after the one that asked, as every client does.
// While the service cannot be reached the player is simply not signed in; the sign-in
// notification comes when it can be. Reported scores wait in the outbox until the service has
// them. At quit the exchange in flight gets its timeout, what is unsent gets one last try while
// the service answers, and whatever is still unsent stays for the next run.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/http/LeaderboardWorker.h"
#include "platform/services/LaterFrameQueue.h"
#include "platform/services/LeaderboardClient.h"

class HttpLeaderboard final : public LeaderboardClient {
public:
    using LogSink = std::function<void(const std::string&)>;

    // `log` gets the client's own lines (never a token), from Update() and at the end.
    HttpLeaderboard(HttpLeaderboardOptions options, LogSink log);
    ~HttpLeaderboard() override;
    HttpLeaderboard(const HttpLeaderboard&) = delete;
    HttpLeaderboard& operator=(const HttpLeaderboard&) = delete;

    // LeaderboardClient
    bool IsRuntimeInitialised() const override { return runtimeInitialised; }
    void InitialiseRuntime() override;
    bool IsInitialised() const override { return signedIn; }
    void AwaitSignIn() override;
    void LoadLocalUserScore(const std::string& board, const Handled& owner, ScoreCallback callback) override;
    void ReportScore(std::int64_t score, const std::string& board) override;
    void ShowLeaderboardUI() override;
    void Update(std::int64_t realTicks) override;
    bool OverlayOpen() const override { return overlayOpen; }
    void OverlayPress() override { overlayOpen = false; }
    void OverlayBack() override { overlayOpen = false; }
    LeaderboardScreen OverlayContent() const override { return screen; }

    // The service's best ten on `board`, asked at once and waited for (at most the timeout), for
    // --show-leaderboard; the lines of what went wrong go to `log`. Nothing when it failed.
    static std::optional<std::vector<LeaderboardRow>> TopTen(const HttpLeaderboardOptions& options,
                                                             const std::string& board, const LogSink& log);

private:
    struct LookUp {
        std::uint64_t id;
        std::string board;
        HandleId owner;
        ScoreCallback callback;
    };
    void Deliver(LeaderboardWorker::Answer& answer);

    HttpLeaderboardOptions options;
    LogSink log;
    std::shared_ptr<LeaderboardWorker> worker;
    bool runtimeInitialised = false;
    bool signedIn = false;
    LaterFrameQueue<LeaderboardWorker::Answer> held; // its Frame() is when a request was asked
    long long signInAskedAt = 0;
    long long screenAskedAt = 0;
    std::uint64_t nextRequest = 0;
    std::vector<LookUp> lookUps;
    std::vector<std::pair<std::uint64_t, long long>> askedAt; // look-up id → when asked
    bool overlayOpen = false;
    LeaderboardScreen screen;
};
