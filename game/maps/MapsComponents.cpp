// game/maps/MapsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "platform/ComponentRegistry.h"

void RegisterMapsComponents(ComponentRegistry& registry) {
    (void)registry;
}
