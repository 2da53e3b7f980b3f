// game/flow/HintHandler.h — the tutorial: four hints, each shown once, in order, the first time
// its situation arises; a hint freezes the game until a tap after a second of real time.
#pragma once
#include <string>
#include <vector>

#include "game/stars/HintSwitch.h"
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class Animator;
class BodyManager;
class GameManager;
class HazzardHandler;
class PlayerScript;
class Text;

class HintHandler : public Behaviour, public HintSwitch {
public:
    // set in the scene
    Ref<BodyManager> bodyManager;
    Ref<PlayerScript> playerScript;
    Ref<Animator> hintAnim; // "ShowHint", "HideHint"
    Ref<Text> hintText;
    std::vector<std::string> messages;
    int messageIndex = 0;

    void enableTutorial() override { hintsEnabled = true; }
    void disableTutorial() override { hintsEnabled = false; }
    bool HintShowing() const { return hintShowing; }

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Tick() override;

private:
    bool ConditionHolds(int index) const;
    Routine showHint();
    void hideHint();

    Ref<GameManager> gameManager;
    Ref<HazzardHandler> hazzardHandler;
    bool hintsEnabled = false;
    bool hintShowing = false;
};
