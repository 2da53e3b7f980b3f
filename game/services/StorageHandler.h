// game/services/StorageHandler.h — the player's settings and counters in the settings store:
// defaults on first launch, the options controls, the play count and the stored high score.
#pragma once
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class GameServicesHandler;
class Slider;
class Toggle;

class StorageHandler : public Behaviour {
public:
    // set in the scene
    Ref<Slider> volumeSlider;
    Ref<Toggle> explosions;
    Ref<Toggle> tutorial;
    Ref<GameServicesHandler> gsh;

    // The known high score, -1 for none; the high-score label's fallback. Never read back from
    // the stored "highscore", which holds the last reported score rather than a best.
    int highscore = -1;

    int GetPlayCount() const;
    // once per finished game, called by the game manager
    void IncrementPlayCount();

    void Fields(FieldVisitor& v) override;

protected: // behaviour hooks
    void Create() override;
    void Start() override;
    void OnQuit() override;

private:
    void WriteMissingDefaults();
    void LoadControls();
    void GSHighScoreChangeHandler(int newScore);
};
