// platform/services/NullLeaderboard.h — a client that is never signed in and never answers.
#pragma once
#include "platform/services/LeaderboardClient.h"

// Remembers only that the runtime was initialised; sign-in stays false whatever is called, so
// signInSucceeded is not raised from here.
class NullLeaderboard final : public LeaderboardClient {
public:
    bool IsRuntimeInitialised() const override { return runtime; }
    void InitialiseRuntime() override { runtime = true; }
    bool IsInitialised() const override { return false; }
    // Drops the callback without running it, not even with an empty score, so a caller must not
    // wait for an answer.
    void LoadLocalUserScore(const std::string&, const Handled&, ScoreCallback) override {}
    void ReportScore(std::int64_t, const std::string&) override {}
    void ShowLeaderboardUI() override {}
    void Update(std::int64_t) override {}
    bool OverlayOpen() const override { return false; }
    void OverlayPress() override {}
    void OverlayBack() override {}
    std::vector<std::string> OverlayLines() const override { return {}; }

private:
    bool runtime = false;
};
