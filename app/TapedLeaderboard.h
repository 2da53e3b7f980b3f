// app/TapedLeaderboard.h — an online leaderboard client with everything it tells the game
// written to a tape as it happens, for --record.
#pragma once
#include <memory>

#include "app/LeaderboardTape.h"
#include "platform/services/LeaderboardClient.h"

class TapedLeaderboard final : public LeaderboardClient {
public:
    TapedLeaderboard(std::unique_ptr<LeaderboardClient> inner, std::shared_ptr<LeaderboardTape> tape);

    bool IsRuntimeInitialised() const override { return inner->IsRuntimeInitialised(); }
    void InitialiseRuntime() override { inner->InitialiseRuntime(); }
    bool IsInitialised() const override { return inner->IsInitialised(); }
    void AwaitSignIn() override { inner->AwaitSignIn(); }
    void LoadLocalUserScore(const std::string& board, const Handled& owner, ScoreCallback callback) override;
    void ReportScore(std::int64_t score, const std::string& board) override {
        inner->ReportScore(score, board);
    }
    void ShowLeaderboardUI() override;
    void Update(std::int64_t realTicks) override;
    bool OverlayOpen() const override { return inner->OverlayOpen(); }
    void OverlayPress() override;
    void OverlayBack() override;
    LeaderboardScreen OverlayContent() const override { return inner->OverlayContent(); }

private:
    // Writes down what the game would now see differently: the sign-in state, the screen.
    void Note(LeaderboardTape::At at);

    std::unique_ptr<LeaderboardClient> inner;
    std::shared_ptr<LeaderboardTape> tape;
    Handled self; // subscribes to the inner client's sign-in notification
    long long updates = 0;
    std::uint64_t lookUps = 0;
    bool seenSignedIn = false;
    bool seenOpen = false;
    LeaderboardScreen seenScreen;
};
