// app/Autoplayer.cpp
#include "app/Autoplayer.h"

#include "game/flow/GameManager.h"
#include "platform/engine/EngineHost.h"

Autoplayer::Autoplayer(EngineHost& e, unsigned long long s, int games)
    : engine(e), seed(s), maxGames(games), hand(e), menus(e, hand), planner(e, hand), ledger(e) {
    // Starts from the current count, so that scenes loaded before the bot existed are not taken
    // for the end of a game.
    lastLoadCount = engine.SceneLoadCount();
}

void Autoplayer::BeforeFrame() {
    if (Done()) {
        return;
    }
    // The menus go first: a tap they make updates the shared hand, and the planner then keeps its
    // distance from it.
    if (menus.BeforeFrame()) {
        const long long frame = engine.GetTime().FrameCount() + 1;
        inGame = true;
        gameStartFrame = frame;
        planner.NoteProgress(frame);
    }
    const Object* root = engine.GetScene().Find("GameManager");
    const GameManager* gm = root ? root->GetComponent<GameManager>() : nullptr;
    if (gm && gm->playing && engine.GetTime().TimeScale() > 0.0f && planner.Steer()) {
        ledger.StarPlaced();
    }
    if (inGame && ledger.Remember()) {
        planner.NoteProgress(engine.GetTime().FrameCount());
    }
}

void Autoplayer::AfterFrame() {
    // A scene load during a game is the sign that the game ended.
    if (engine.SceneLoadCount() == lastLoadCount) {
        return;
    }
    lastLoadCount = engine.SceneLoadCount();
    if (!inGame) {
        return;
    }
    ledger.Finish(seed, engine.GetTime().FrameCount() - gameStartFrame);
    inGame = false;
    planner.ForgetMap();
    // Asked after Finish, which adds the summary that Done counts.
    if (Done()) {
        engine.Quit();
    }
}
