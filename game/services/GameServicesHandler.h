// game/services/GameServicesHandler.h — the game's side of the leaderboard service: the user's
// known high score, reporting every final score and opening the leaderboard screen.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Event.h"
#include "platform/scene/Behaviour.h"

class LeaderboardClient;
struct ScoreRecord;

using OnHighScoreChangeDeligate = Event<int>;

class GameServicesHandler : public Behaviour {
public:
    static inline const std::string leaderboardName = "HighScore";

    OnHighScoreChangeDeligate OnHighScoreChange; // (gsHighScore)

    // observable property: an event only on a real change, after the value is stored
    int HighScore() const { return gsHighScore; }
    void HighScore(int value);

    // the final points of every game, from the game manager
    void SetHighScore(int score);
    // bound to the menu's leaderboard control
    void ShowLeaderBoardUI();

protected: // behaviour hooks
    void Create() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    LeaderboardClient& Client() const;
    void RequestLocalUserScore();
    void SubmitHighScore(int score);
    void OnUserLoginSucceeded();
    void OnLocalUserScoreLoaded(const std::string& board, const std::optional<ScoreRecord>& score);

    int gsHighScore = -1; // -1: no high score known yet
};
