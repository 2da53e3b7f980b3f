// game/flow/FlowComponents.cpp — registers this subsystem's components by their scene-file names.
#include "platform/ComponentRegistry.h"

void RegisterFlowComponents(ComponentRegistry& registry) {
    (void)registry;
}
