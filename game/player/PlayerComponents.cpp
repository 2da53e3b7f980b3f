// game/player/PlayerComponents.cpp — registers this subsystem's components by their scene-file names.
#include "game/player/FollowPlayer.h"
#include "game/player/KillFloor.h"
#include "game/player/KillScript.h"
#include "game/player/PlayerScript.h"
#include "game/player/PlayerSpawn.h"
#include "platform/scene/ComponentRegistry.h"

// Ties string names to component types and, for two of them, to member functions that can be
// invoked by name. The strings are separate from the C++ identifiers, so renaming a class or
// method here must leave them unchanged.
void RegisterPlayerComponents(ComponentRegistry& registry) {
    registry.Add<PlayerScript>("PlayerScript")
        .Action("Ready", &PlayerScript::Ready)
        .Action("Spawned", &PlayerScript::Spawned)
        .Action("TogglePause", &PlayerScript::TogglePause);
    registry.Add<PlayerSpawn>("PlayerSpawn").Action("Spawn", &PlayerSpawn::Spawn);
    registry.Add<FollowPlayer>("FollowPlayer");
    registry.Add<KillFloor>("KillFloor");
    registry.Add<KillScript>("KillScript");
}
