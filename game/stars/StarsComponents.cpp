// game/stars/StarsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "game/stars/Attractor.h"
#include "game/stars/BodyManager.h"
#include "game/stars/MobileInputController.h"
#include "platform/scene/ComponentRegistry.h"

// Files three component types in the registry under string names and chains onto each the methods
// that can be called by name. The strings stand apart from the C++ identifiers: renaming a method
// must leave its string alone, or scene files using it no longer match. VolumeChange takes a float
// and the toggles a bool.
void RegisterStarsComponents(ComponentRegistry& registry) {
    registry.Add<MobileInputController>("MobileInputController")
        .Action("BackPressed", &MobileInputController::BackPressed)
        .Action("PlayButtonSound", &MobileInputController::PlayButtonSound)
        .Action("VolumeChange", &MobileInputController::VolumeChange)
        .Action("ToggleExplosions", &MobileInputController::ToggleExplosions)
        .Action("ToggleHints", &MobileInputController::ToggleHints);
    registry.Add<BodyManager>("BodyManager")
        .Action("StarDeath", &BodyManager::StarDeath)
        .Action("ResetPitch", &BodyManager::ResetPitch)
        .Action("KillAllBodies", &BodyManager::KillAllBodies);
    registry.Add<Attractor>("Attractor")
        .Action("DestroySelf", &Attractor::DestroySelf)
        .Action("RemoveSelf", &Attractor::RemoveSelf);
}
