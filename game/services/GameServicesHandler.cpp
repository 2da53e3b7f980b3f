// game/services/GameServicesHandler.cpp
#include "game/services/GameServicesHandler.h"

#include "platform/core/Ref.h"
#include "platform/engine/Engine.h"
#include "platform/services/LeaderboardClient.h"

void GameServicesHandler::HighScore(int value) {
    if (value == gsHighScore) {
        return;
    }
    gsHighScore = value;
    OnHighScoreChange.Raise(gsHighScore);
}

LeaderboardClient& GameServicesHandler::Client() const {
    return GetEngine().GetLeaderboard();
}

void GameServicesHandler::Create() {
    if (!Client().IsRuntimeInitialised()) {
        Client().InitialiseRuntime();
        GetLog().Info("Initialising runtime manger");
    }
    RequestLocalUserScore();
}

// The handler lives for one scene; disabling withdraws the subscription so that enabling again
// never adds a second one, and destruction ends it with the handler.
void GameServicesHandler::OnEnabled() {
    Client().signInSucceeded.Unsubscribe(*this);
    Client().signInSucceeded.Subscribe(*this, [this] { OnUserLoginSucceeded(); });
}

void GameServicesHandler::OnDisabled() {
    Client().signInSucceeded.Unsubscribe(*this);
}

void GameServicesHandler::RequestLocalUserScore() {
    // The client drops answers for a destroyed owner; the handle check keeps a client that
    // answers late anyway from reaching a handler that a scene reload has freed.
    const Ref<GameServicesHandler> self(this);
    Client().LoadLocalUserScore(leaderboardName, *this,
                                [self](const std::string& board, std::optional<ScoreRecord> score) {
                                    if (self) {
                                        self->OnLocalUserScoreLoaded(board, score);
                                    }
                                });
}

void GameServicesHandler::OnUserLoginSucceeded() {
    GetLog().Info("User logged in successfully.");
    RequestLocalUserScore();
}

void GameServicesHandler::OnLocalUserScoreLoaded(const std::string& board,
                                                 const std::optional<ScoreRecord>& score) {
    if (!score) {
        GetLog().Info("You don't have any score reported to leaderboard " + board);
        return;
    }
    // The property is 32 bits wide; the service's 64-bit value keeps its low half.
    HighScore(static_cast<int>(static_cast<std::uint32_t>(score->value)));
    GetLog().Info("Your score is: " + std::to_string(score->value));
}

void GameServicesHandler::SetHighScore(int score) {
    SubmitHighScore(score);
    HighScore(score);
}

void GameServicesHandler::SubmitHighScore(int score) {
    if (Client().IsInitialised()) {
        Client().ReportScore(static_cast<std::int64_t>(score), leaderboardName);
    }
}

void GameServicesHandler::ShowLeaderBoardUI() {
    if (Client().IsInitialised()) {
        Client().ShowLeaderboardUI();
    } else {
        GetLog().Info("Game services not initialised");
    }
}
