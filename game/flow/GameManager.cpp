// game/flow/GameManager.cpp
#include "game/flow/GameManager.h"

#include "game/goals/GoalManager.h"
#include "game/goals/ScoreManager.h"
#include "game/player/PlayerScript.h"
#include "game/player/PlayerSpawn.h"
#include "game/services/GameServicesHandler.h"
#include "game/services/StorageHandler.h"
#include "game/stars/BodyManager.h"
#include "game/stars/MobileInputController.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Text.h"

// Takes one game from the main menu to the reload of scene 0. StartGame sets the playing flag and
// starts a timed routine that swaps the menu for the HUD and spawns the ball. Tick spawns the
// first goal once the player script reports play, and watches for the ball's death. Death and
// failed placements all end in EndGame, which records the result before loading the scene.
void GameManager::Start() {
    GetEngine().GetTime().SetTargetFrameRate(30);
    GetLog().Info("GameManager start called");
    sh = GetComponent<StorageHandler>();
    sm = GetComponent<ScoreManager>();
    gm = GetComponent<GoalManager>();
    gs = GetComponent<GameServicesHandler>();
    if (Object* bodyManager = GetScene().Find("BodyManager")) {
        bm = bodyManager->GetComponent<BodyManager>();
    }
    if (player) {
        playerScript = player->GetComponent<PlayerScript>();
        ballWasPresent = true;
    }
    ShowMenu();
}

void GameManager::Tick() {
    if (!firstGoalSpawned && playerScript && playerScript->isPlaying) {
        if (auto* goals = GetComponent<GoalManager>()) {
            goals->SpawnGoal();
        }
        // Set even when no GoalManager was found, so the lookup isn't repeated every tick.
        firstGoalSpawned = true;
    }
    DetectDeath();
}

// While the script exists its alive flag alone decides. Once the reference is empty,
// ballWasPresent tells a lost ball from one that was never there, and playing keeps the menu from
// ending a game.
void GameManager::DetectDeath() {
    if (playerScript) {
        if (!playerScript->alive) {
            EndGame();
        }
        return;
    }
    // A ball destroyed outright (a kill obstacle) can never report its death: end the game
    // rather than wait for ever.
    if (ballWasPresent && playing) {
        EndGame();
    }
}

void GameManager::StartGame() {
    GetLog().Info("Running routine");
    // True at once, though the routine spawns the ball only after its waits of 0.5 and 1.5
    // seconds; options pressed in between already count as a pause.
    playing = true;
    StartCoroutine(StartRoutine());
}

Routine GameManager::StartRoutine() {
    GetLog().Info("start start routine");
    HideMenu();
    co_await Wait(0.5);
    if (hudAnim) {
        hudAnim->SetBool("isHidden", false);
    }
    co_await Wait(1.5);
    if (Object* spawnObject = GetObject().FindChild("PlayerSpawn")) {
        if (PlayerSpawn* spawn = spawnObject->GetComponent<PlayerSpawn>()) {
            spawn->Spawn();
        }
    }
    GetLog().Info("Finish start routine");
}

// Toggles the options screen over whatever lies beneath. Over a game it freezes and resumes play;
// over the main menu it slides the menu out and back in and leaves time alone. The playing flag
// picks the matching pair both on opening and on closing.
void GameManager::OptionsPressed() {
    if (showingOptionsMenu) {
        if (playing) {
            unPause();
            HidePauseMenu();
        } else {
            HidePauseMenu();
            ShowMenu();
        }
    } else if (playing) {
        pause();
        LabelOptionsClose("BACK TO GAME");
        ShowPauseMenu();
    } else {
        HideMenu();
        LabelOptionsClose("BACK"); // there is no game to go back to
        ShowPauseMenu();
    }
}

void GameManager::LabelOptionsClose(const char* label) {
    if (optionsCloseLabel) {
        optionsCloseLabel->text = label;
    }
}

void GameManager::EndGame() {
    // DetectDeath asks again on each tick while the ball is dead, so without this latch the score
    // and play count could be recorded more than once before the scene is replaced.
    if (endingGame) {
        return;
    }
    endingGame = true;
    playing = false;
    // Without a score manager the game still reports a result, a score of 0.
    const int score = sm ? sm->GetCurrentScore() : 0;
    if (gs) {
        gs->SetHighScore(score);
    }
    if (sh) {
        sh->IncrementPlayCount();
    }
    GetEngine().LoadScene(0);
}

void GameManager::CantPlaceGoal() {
    GetLog().Info("Cant place goal, quiting");
    EndGame();
}

void GameManager::CantPlaceHazzard() {
    GetLog().Info("Cant place hazzard, quiting");
    EndGame();
}

void GameManager::QuitGame() {
    GetEngine().Quit();
}

// Sets the ball's and the input controller's own flags besides stopping scaled time. Hints use
// this too, and pauses are not counted: a single unPause resumes the game however often it was
// paused.
void GameManager::pause() {
    GetEngine().GetTime().SetTimeScale(0.0f);
    if (playerScript) {
        playerScript->isPaused = true;
    }
    if (auto* input = GetComponent<MobileInputController>()) {
        input->isPaused = true;
    }
}

void GameManager::unPause() {
    GetEngine().GetTime().SetTimeScale(1.0f);
    if (playerScript) {
        playerScript->isPaused = false;
    }
    if (auto* input = GetComponent<MobileInputController>()) {
        input->isPaused = false;
    }
}

void GameManager::ShowMenu() {
    GetLog().Info("Showing Menu");
    if (menuAnim) {
        menuAnim->Play("MenuIn");
    }
    // Set whether or not an animator is assigned, so IsShowingMenu follows the game's state, not
    // the animation. The other show and hide methods treat their flags likewise.
    showingMenu = true;
}

void GameManager::HideMenu() {
    if (menuAnim) {
        menuAnim->Play("MenuOut");
    }
    showingMenu = false;
}

void GameManager::ShowPauseMenu() {
    if (pauseMenuAnim) {
        pauseMenuAnim->Play("ShowPauseMenu");
    }
    showingOptionsMenu = true;
}

void GameManager::HidePauseMenu() {
    if (pauseMenuAnim) {
        pauseMenuAnim->Play("HidePauseMenu");
    }
    showingOptionsMenu = false;
}

void GameManager::Fields(FieldVisitor& v) {
    v.Field("player", player);
    v.Field("menuAnim", menuAnim);
    v.Field("pauseMenuAnim", pauseMenuAnim);
    v.Field("hudAnim", hudAnim);
    v.Field("optionsCloseLabel", optionsCloseLabel);
    v.Field("playing", playing);
    v.Field("showingMenu", showingMenu);
    v.Field("showingOptionsMenu", showingOptionsMenu);
}
