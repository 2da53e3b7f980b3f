// game/flow/MainMenu.cpp
#include "game/flow/MainMenu.h"

#include "platform/engine/Engine.h"

// Gives menu controls a logged play request and an engine quit.
void MainMenu::PlayGame() {
    GetLog().Info("Play game called");
}

void MainMenu::QuitGame() {
    GetEngine().Quit();
}
