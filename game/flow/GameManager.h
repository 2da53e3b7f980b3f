// game/flow/GameManager.h — the root controller of one game: the main menu, starting, pausing
// and ending a game, and the first goal once the ball is in play.
#pragma once
#include "game/goals/GoalPlacementListener.h"
#include "game/hazards/HazzardPlacementListener.h"
#include "game/stars/PlayState.h"
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class Animator;
class BodyManager;
class GameServicesHandler;
class GoalManager;
class Object;
class PlayerScript;
class ScoreManager;
class StorageHandler;
class Text;

class GameManager : public Behaviour,
                    public PlayState,
                    public GoalPlacementListener,
                    public HazzardPlacementListener {
public:
    // set in the scene
    Ref<Object> player;
    Ref<Animator> menuAnim;      // "MenuIn", "MenuOut"
    Ref<Animator> pauseMenuAnim; // "ShowPauseMenu", "HidePauseMenu"
    Ref<Animator> hudAnim;       // bool "isHidden"
    Ref<Text> optionsCloseLabel; // says where closing the options screen goes

    // read by other components
    bool playing = false;
    bool showingMenu = true;
    bool showingOptionsMenu = false;

    // bound to menu controls
    void StartGame();
    void OptionsPressed();
    void QuitGame() override;
    // ends the game once; later calls do nothing
    void EndGame() override;
    void CantPlaceGoal() override;
    void CantPlaceHazzard() override;
    void pause();
    void unPause();

    bool IsPlaying() const override { return playing; }
    bool IsShowingMenu() const override { return showingMenu; }

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Tick() override;

private:
    void ShowMenu();
    void HideMenu();
    void ShowPauseMenu();
    void HidePauseMenu();
    void LabelOptionsClose(const char* label);
    void DetectDeath();
    Routine StartRoutine();

    Ref<PlayerScript> playerScript;
    Ref<ScoreManager> sm;
    Ref<BodyManager> bm;
    Ref<StorageHandler> sh;
    Ref<GoalManager> gm;
    Ref<GameServicesHandler> gs;
    bool endingGame = false;
    bool firstGoalSpawned = false;
    bool ballWasPresent = false; // the ball existed at some frame of this game
};
