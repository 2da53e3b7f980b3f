// game/flow/GameManager.h — the root controller of one game: the main menu, starting, pausing
// and ending a game, and the first goal once the ball is in play.
#pragma once
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class Animator;
class Object;
class PlayerScript;
class ScoreManager;

class GameManager : public Behaviour {
public:
    // set in the scene
    Ref<Object> player;
    Ref<Animator> menuAnim;      // "MenuIn", "MenuOut"
    Ref<Animator> pauseMenuAnim; // "ShowPauseMenu", "HidePauseMenu"
    Ref<Animator> hudAnim;       // bool "isHidden"

    // read by other components
    bool playing = false;
    bool showingMenu = true;
    bool showingOptionsMenu = false;

    // bound to menu controls
    void StartGame();
    void OptionsPressed();
    void QuitGame();
    // ends the game once; later calls do nothing
    void EndGame();
    void CantPlaceGoal();
    void CantPlaceHazzard();
    void pause();
    void unPause();

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Tick() override;

private:
    void ShowMenu();
    void HideMenu();
    void ShowPauseMenu();
    void HidePauseMenu();
    void DetectDeath();
    Routine StartRoutine();

    Ref<PlayerScript> playerScript;
    Ref<ScoreManager> sm;
    // companions built by other subsystems, called through their registered operations
    Ref<Component> bm;
    Ref<Component> sh;
    Ref<Component> gm;
    Ref<Component> gs;
    bool endingGame = false;
    bool firstGoalSpawned = false;
    bool ballWasPresent = false; // the ball existed at some frame of this game
};
