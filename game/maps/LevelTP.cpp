// game/maps/LevelTP.cpp
#include "game/maps/LevelTP.h"

#include "game/maps/MapManager.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace {
// Sorts whatever enters the trigger by its tag. The player is passed on to the MapManager found
// through the parents, objects with one of the tags below are destroyed, and anything else is left
// alone.
bool CannotStandInTeleport(const std::string& tag) {
    return tag == "Body" || tag == "DeadStar" || tag == "Hazzard";
}
} // namespace

void LevelTP::OnTriggerEntered(Collider& other) {
    Object& entering = other.GetObject();
    if (entering.tag == "Player") {
        if (MapManager* maps = GetComponentInParent<MapManager>()) {
            maps->TransportPlayer();
        }
    } else if (CannotStandInTeleport(entering.tag)) {
        GetScene().Destroy(entering);
    }
}
