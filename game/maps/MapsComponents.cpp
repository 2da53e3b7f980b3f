// game/maps/MapsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "game/maps/LevelTP.h"
#include "game/maps/MapManager.h"
#include "game/maps/SpawnArea.h"
#include "platform/scene/ComponentRegistry.h"

void RegisterMapsComponents(ComponentRegistry& registry) {
    registry.Add<SpawnArea>("SpawnArea");
    registry.Add<MapManager>("MapManager").Action("TransportPlayer", &MapManager::TransportPlayer);
    registry.Add<LevelTP>("LevelTP");
}
