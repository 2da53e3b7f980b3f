// game/hazards/HazardsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "game/hazards/GoalTransporter.h"
#include "game/hazards/HazzardHandler.h"
#include "game/hazards/Projectile.h"
#include "game/hazards/ProjectileHazzard.h"
#include "game/hazards/StarDeathExplosion.h"
#include "game/hazards/TimedDestroy.h"
#include "platform/scene/ComponentRegistry.h"

// Ties each component type to the text name by which the registry knows it. Methods added with
// Action can also be reached by name, so renaming one of these strings means changing the places
// that use it.
void RegisterHazardsComponents(ComponentRegistry& registry) {
    registry.Add<HazzardHandler>("HazzardHandler")
        .Action("SpawnHazzard", &HazzardHandler::SpawnHazzard)
        .Action("DestroyAllHazzards", &HazzardHandler::DestroyAllHazzards);
    registry.Add<StarDeathExplosion>("StarDeathExplosion");
    registry.Add<GoalTransporter>("GoalTransporter");
    // This action name must match the string ProjectileHazzard::Start passes to InvokeRepeating.
    registry.Add<ProjectileHazzard>("ProjectileHazzard")
        .Action("LaunchProjectile", &ProjectileHazzard::LaunchProjectile);
    registry.Add<Projectile>("Projectile");
    registry.Add<TimedDestroy>("TimedDestroy");
}
