// game/stars/StarsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "game/stars/MobileInputController.h"
#include "platform/ComponentRegistry.h"

void RegisterStarsComponents(ComponentRegistry& registry) {
    registry.Add<MobileInputController>("MobileInputController")
        .Action("BackPressed", &MobileInputController::BackPressed)
        .Action("PlayButtonSound", &MobileInputController::PlayButtonSound)
        .Action("VolumeChange", &MobileInputController::VolumeChange)
        .Action("ToggleExplosions", &MobileInputController::ToggleExplosions)
        .Action("ToggleHints", &MobileInputController::ToggleHints);
}
