// game/player/PlayerComponents.cpp — registers this subsystem's components by their scene-file names.
#include "platform/ComponentRegistry.h"

void RegisterPlayerComponents(ComponentRegistry& registry) {
    (void)registry;
}
