// platform/services/LeaderboardClient.h — the game-services client: sign-in, the local user's score,
// reporting scores and a leaderboard screen. Every answer and notification arrives from
// Update(), on the main thread, in a later frame than the request.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Handle.h"

// A user's standing on one leaderboard.
struct ScoreRecord {
    std::int64_t value = 0;
    std::int64_t rank = 0; // 1 for the best; 0 when the service does not say
    std::string player{};
};

// One row of the leaderboard screen.
struct LeaderboardRow {
    std::int64_t rank = 0;
    std::string player{};
    std::int64_t score = 0;
};

// What the leaderboard screen shows.
struct LeaderboardScreen {
    std::string title;
    std::vector<LeaderboardRow> top;    // the best ten, best first
    std::optional<LeaderboardRow> user; // the local user's own row, when they have a score
};

class LeaderboardClient {
public:
    using ScoreCallback = std::function<void(const std::string& board, std::optional<ScoreRecord> score)>;

    virtual ~LeaderboardClient() = default;

    // runtime and sign-in
    virtual bool IsRuntimeInitialised() const = 0;
    // The client signs the user in by itself afterwards, as its configuration says.
    virtual void InitialiseRuntime() = 0;
    // The user is signed in and requests can be served.
    virtual bool IsInitialised() const = 0;
    // Waits, without running a frame, until a sign-in that goes over the network has come to an
    // end (signed in, or failed once); its notification still comes from a later Update(). A bot
    // calls it before it starts a game, so that whether its scores are reported does not depend
    // on how fast the machine is. Clients that sign in on the run's own time have nothing to wait
    // for.
    virtual void AwaitSignIn() {}
    // Raised from Update() at every successful sign-in. Subscribe with the subscriber's own
    // handle: the subscription ends by itself when the subscriber is destroyed.
    Event<> signInSucceeded;

    // requests
    // Answers from a later Update() with the user's record on `board`, or none when the user has
    // no score there. A request that cannot be served (signed out) may never be answered. The
    // callback never runs once `owner` is gone.
    virtual void LoadLocalUserScore(const std::string& board, const Handled& owner,
                                    ScoreCallback callback) = 0;
    // Records the score for the signed-in user; the board keeps each user's best. No answer.
    virtual void ReportScore(std::int64_t score, const std::string& board) = 0;
    // Opens the leaderboard screen (when signed in).
    virtual void ShowLeaderboardUI() = 0;

    // Called by the engine once per frame with the run's real time (Time::RealTicks()); delivers
    // the answers and notifications that are due.
    virtual void Update(std::int64_t realTicks) = 0;

    // the in-game leaderboard screen, modal while open: it takes every press and the back key
    virtual bool OverlayOpen() const = 0;
    virtual void OverlayPress() = 0; // closes it
    virtual void OverlayBack() = 0;  // closes it
    virtual LeaderboardScreen OverlayContent() const { return {}; }
    // The screen as text lines: the title, one "rank name score" line per row, the user's own.
    virtual std::vector<std::string> OverlayLines() const;
};

// "rank name score", on one line whatever the name holds.
std::string LeaderboardRowText(const LeaderboardRow& row);
