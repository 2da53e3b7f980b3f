// game/flow/FlowComponents.cpp — registers this subsystem's components by their scene-file names.
#include "game/flow/ButtonClickSound.h"
#include "game/flow/GameManager.h"
#include "game/flow/HintHandler.h"
#include "game/flow/MainMenu.h"
#include "game/flow/MusicClass.h"
#include "game/flow/VolumeHandler.h"
#include "platform/scene/ComponentRegistry.h"

// Publishes the game-flow classes and the operations that menu controls and by-name callers may
// start. The names are matched as text, so their spelling and case, such as "pause" and "unPause",
// are part of the contract with scene data. An operation left out here can still be called from
// C++ but not by name.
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
    // These two flip only the flag in memory; the stored "tutorial" setting is read in Start and
    // cleared when the hints run out.
    registry.Add<HintHandler>("HintHandler")
        .Action("enableTutorial", &HintHandler::enableTutorial)
        .Action("disableTutorial", &HintHandler::disableTutorial);
    registry.Add<MainMenu>("MainMenu")
        .Action("PlayGame", &MainMenu::PlayGame)
        .Action("QuitGame", &MainMenu::QuitGame);
    registry.Add<MusicClass>("MusicClass")
        .Action("PlayMusic", &MusicClass::PlayMusic)
        .Action("StopMusic", &MusicClass::StopMusic);
    registry.Add<VolumeHandler>("VolumeHandler").Action("SetVolume", &VolumeHandler::SetVolume);
    // Create already hooks the component's own button, so binding this operation to that button as
    // well would sound each click twice.
    registry.Add<ButtonClickSound>("ButtonClickSound")
        .Action("PlayClickSound", &ButtonClickSound::PlayClickSound);
}
