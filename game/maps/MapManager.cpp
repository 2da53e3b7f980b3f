// game/maps/MapManager.cpp
#include "game/maps/MapManager.h"

#include "game/flow/Parameters.h"
#include "game/maps/GoalCountSource.h"
#include "game/maps/LevelTP.h"
#include "game/maps/SpawnArea.h"
#include "game/player/PlayerScript.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"

namespace {
// The map's arrival point: its direct child "SpawnArea".
const Object* ArrivalOf(const Object& map) {
    // Steps the game through its maps. A goal count that reaches goalCountTrigger advances
    // currentMapIndex and opens a teleport on the current map; the player entering it brings
    // TransportPlayer, which makes the indexed map current and moves the ball there. Between those
    // two events currentMapIndex is already ahead of m_currentMap. Listeners learn of a new map
    // through OnMapChange.
    return map.FindChild("SpawnArea");
}
} // namespace

void MapManager::Start() {
    SetCurrentMap(MapAt(currentMapIndex));
    if (gm) {
        if (auto* goals = gm->GetComponent<GoalCountSource>()) {
            goals->GoalCountChanges().Subscribe(*this, [this](int count) { GoalCountChangeHandler(count); });
        }
    }
    goalCountTrigger = Parameters::mapChangeGoalCount;
}

void MapManager::SetCurrentMap(Object* map) {
    if (map == m_currentMap.Get()) {
        return;
    }
    // Stored before the event is raised, so a listener that asks for CurrentMap already gets the
    // new map. A null map is stored without an announcement.
    m_currentMap = map;
    if (map) {
        OnMapChange.Raise(*map);
    }
}

Object* MapManager::MapAt(int index) const {
    if (index < 0 || index >= mapCount) {
        return nullptr;
    }
    // The teleport is placed as a child too; it is never a map, however the maps are counted.
    int mapIndex = 0;
    // Teleports are skipped without being counted: with children map A, teleport, map B, index 1
    // gives map B.
    for (const auto& child : GetObject().Children()) {
        if (child->GetComponent<LevelTP>()) {
            continue;
        }
        if (mapIndex == index) {
            return child.get();
        }
        ++mapIndex;
    }
    return nullptr;
}

void MapManager::GoalCountChangeHandler(int goalCount) {
    if (goalCount < goalCountTrigger) {
        return;
    }
    if (teleport) {
        return; // one teleport at a time; it stands until 3 s after the ball used it
    }
    // With mapCount 4 the valid indexes are 0 to 3. On the last map the index goes from 3 to 4,
    // fails the check below, and no teleport opens.
    currentMapIndex += 1;
    if (currentMapIndex <= mapCount - 1) {
        SpawnTeleport();
    }
}

void MapManager::SpawnTeleport() {
    const Object* map = CurrentMap();
    const SpawnArea* area = map ? map->GetComponentInChildren<SpawnArea>() : nullptr;
    if (!area || !leveltp) {
        return;
    }
    const Vector3 p = area->Centre();
    const int world = GetScene().NameToLayer("World");
    const LayerMask ground = world < 0 ? LayerMask{} : LayerMask::Only(world);
    const auto hit = GetEngine().GetPhysics().Raycast(p, Vector3::Down(), kTeleportRayLength, ground);
    if (!hit) {
        return;
    }
    // The ray starts at the area's centre, so subtracting its length gives the ground height: a
    // centre at y 5 with a hit 5 away puts the teleport at y 0. Making it a child of this object
    // lets LevelTP find the manager through its parents.
    teleport = GetScene().Instantiate(*leveltp, {p.x, p.y - hit->distance, p.z}, Quaternion::Identity(),
                                      &GetObject());
}

void MapManager::TransportPlayer() {
    Object* next = MapAt(currentMapIndex);
    if (!next || next == CurrentMap()) {
        return; // no map to go to (the teleport only stands while the next index is valid)
    }
    PlayerScript* ball = player ? player->GetComponent<PlayerScript>() : nullptr;
    if (ball) {
        ball->isTeleporting = true;
    }
    // Raised by a fixed step, not from the present count: with a step of 10, leaving the first map
    // at 13 goals sets the trigger to 20, so 7 more are needed.
    goalCountTrigger += Parameters::mapChangeGoalCount;
    SetCurrentMap(next);
    const Object* arrival = ArrivalOf(*next);
    if (teleport) {
        // The teleport is about to move to the very spot where the ball is set down, so its
        // trigger goes off first to keep the arriving ball from entering it again.
        if (auto* trigger = teleport->GetComponent<Collider>()) {
            trigger->SetEnabled(false);
        }
        if (arrival) {
            teleport->GetTransform().SetPosition(arrival->GetTransform().Position());
        }
        GetScene().Destroy(*teleport, kTeleportLinger);
    }
    if (ball) {
        ball->Teleport(arrival ? arrival->GetTransform().Position() : ball->GetTransform().Position());
    }
}

void MapManager::Fields(FieldVisitor& v) {
    v.Field("gm", gm);
    v.Field("player", player);
    v.Copied("leveltp", leveltp);
    v.Field("mapCount", mapCount);
    Ref<Object> current = m_currentMap; // shown in dumps
    v.Field("m_currentMap", current);
    v.Field("goalCountTrigger", goalCountTrigger);
    v.Field("currentMapIndex", currentMapIndex);
    v.Field("teleport", teleport);
}
