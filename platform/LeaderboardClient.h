// platform/LeaderboardClient.h — the game-services client: sign-in, the local user's score,
// reporting scores and a leaderboard screen. Every answer arrives from Update(), on the main
// thread, in a later frame than the request.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Handle.h"

struct ScoreRecord {
    std::int64_t value = 0;
};

class LeaderboardClient {
public:
    using ScoreCallback = std::function<void(const std::string& board, std::optional<ScoreRecord> score)>;

    virtual ~LeaderboardClient() = default;

    virtual bool IsRuntimeInitialised() const = 0;
    virtual void InitialiseRuntime() = 0;
    // The user is signed in and requests can be served.
    virtual bool IsInitialised() const = 0;
    // The callback never runs once `owner` is gone.
    virtual void LoadLocalUserScore(const std::string& board, const Handled& owner, ScoreCallback callback) = 0;
    virtual void ReportScore(std::int64_t score, const std::string& board) = 0;
    virtual void ShowLeaderboardUI() = 0;
    // Raised on the main thread at every successful sign-in.
    Event<> signInSucceeded;

    // Delivers answers and notifications that are due.
    virtual void Update(double realSeconds) = 0;

    // the in-game leaderboard screen, modal while open
    virtual bool OverlayOpen() const = 0;
    virtual void OverlayPress() = 0;
    virtual void OverlayBack() = 0;
    virtual std::vector<std::string> OverlayLines() const = 0;
};
