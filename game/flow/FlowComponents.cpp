// game/flow/FlowComponents.cpp — registers this subsystem's components by their scene-file names.
#include "game/flow/GameManager.h"
#include "game/flow/MainMenu.h"
#include "platform/ComponentRegistry.h"

void RegisterFlowComponents(ComponentRegistry& registry) {
    registry.Add<GameManager>("GameManager")
        .Action("StartGame", &GameManager::StartGame)
        .Action("OptionsPressed", &GameManager::OptionsPressed)
        .Action("QuitGame", &GameManager::QuitGame)
        .Action("EndGame", &GameManager::EndGame)
        .Action("CantPlaceGoal", &GameManager::CantPlaceGoal)
        .Action("CantPlaceHazzard", &GameManager::CantPlaceHazzard)
        .Action("pause", &GameManager::pause)
        .Action("unPause", &GameManager::unPause);
    registry.Add<MainMenu>("MainMenu")
        .Action("PlayGame", &MainMenu::PlayGame)
        .Action("QuitGame", &MainMenu::QuitGame);
}
