// game/GameComponents.cpp
#include "game/GameComponents.h"

#include "platform/scene/ComponentRegistry.h"

// Fills one registry with the platform's components first and then the game's, group by group,
// through functions declared here by hand, so a parameter list that differs from the definition's
// shows up only at link time.
void RegisterFlowComponents(ComponentRegistry& registry);
void RegisterPlayerComponents(ComponentRegistry& registry);
void RegisterStarsComponents(ComponentRegistry& registry);
void RegisterGoalsComponents(ComponentRegistry& registry);
void RegisterMapsComponents(ComponentRegistry& registry);
void RegisterHazardsComponents(ComponentRegistry& registry);
void RegisterEffectsComponents(ComponentRegistry& registry);
void RegisterServicesComponents(ComponentRegistry& registry);

// A new group needs both a declaration above and a call here; with the declaration alone the code
// still builds, but this function leaves the group out.
void RegisterGameComponents(ComponentRegistry& registry) {
    RegisterPlatformComponents(registry);
    RegisterFlowComponents(registry);
    RegisterPlayerComponents(registry);
    RegisterStarsComponents(registry);
    RegisterGoalsComponents(registry);
    RegisterMapsComponents(registry);
    RegisterHazardsComponents(registry);
    RegisterEffectsComponents(registry);
    RegisterServicesComponents(registry);
}
