// app/ReplayedLeaderboard.h — the leaderboard of a recorded run that used an online service:
// it tells the game what the tape says, at the frames it says, and never reaches any service.
#pragma once
#include <map>
#include <memory>

#include "app/LeaderboardTape.h"
#include "platform/services/LeaderboardClient.h"

class ReplayedLeaderboard final : public LeaderboardClient {
public:
    explicit ReplayedLeaderboard(std::shared_ptr<const LeaderboardTape> tape);

    bool IsRuntimeInitialised() const override { return runtimeInitialised; }
    void InitialiseRuntime() override { runtimeInitialised = true; }
    bool IsInitialised() const override { return signedIn; }
    void LoadLocalUserScore(const std::string& board, const Handled& owner, ScoreCallback callback) override;
    void ReportScore(std::int64_t, const std::string&) override {}
    void ShowLeaderboardUI() override { Play(LeaderboardTape::At::Show); }
    void Update(std::int64_t realTicks) override;
    bool OverlayOpen() const override { return overlayOpen; }
    void OverlayPress() override { Play(LeaderboardTape::At::Press); }
    void OverlayBack() override { Play(LeaderboardTape::At::Back); }
    LeaderboardScreen OverlayContent() const override { return screen; }

private:
    struct LookUp {
        HandleId owner;
        ScoreCallback callback;
    };

    // Tells what the tape holds for this call at this count of updates.
    void Play(LeaderboardTape::At at);

    std::shared_ptr<const LeaderboardTape> tape;
    std::size_t next = 0;
    long long updates = 0;
    bool runtimeInitialised = false;
    bool signedIn = false;
    bool overlayOpen = false;
    LeaderboardScreen screen;
    std::uint64_t lookUps = 0;
    std::map<std::uint64_t, LookUp> waiting;
};
