// game/services/ServicesComponents.cpp — registers this subsystem's components by their scene-file names.
#include "platform/ComponentRegistry.h"

void RegisterServicesComponents(ComponentRegistry& registry) {
    (void)registry;
}
