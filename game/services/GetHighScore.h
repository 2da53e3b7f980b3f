// game/services/GetHighScore.h — the main menu's high-score label: the leaderboard's value when
// it has one, the local fallback otherwise, "not loaded" until either is known.
#pragma once
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class GameServicesHandler;
class StorageHandler;
class Text;

class GetHighScore : public Behaviour {
public:
    // set in the scene
    Ref<StorageHandler> storageHandler;
    Ref<GameServicesHandler> gsh;

    int highscore = -1; // the value last taken for the label

    void Fields(FieldVisitor& v) override;

protected: // behaviour hooks
    void Start() override;

private:
    void ShowHighScore(int value);
    void OnHighScoreChange(int newscore);

    Ref<Text> text;
};
