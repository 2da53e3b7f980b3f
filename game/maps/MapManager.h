// game/maps/MapManager.h — the sequence of maps: which one is current, the teleport that opens
// every ten scored goals, and carrying the ball to the next map when it flies in.
#pragma once
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

using OnMapChangeDelegate = Event<Object&>;

class MapManager : public Behaviour {
public:
    // set in the scene
    Ref<Object> gm;      // the object carrying the GoalManager
    Ref<Object> player;  // the ball, carrying PlayerScript
    Ref<Object> leveltp; // the teleport template
    int mapCount = 4;    // the maps are this object's first mapCount children, in order

    OnMapChangeDelegate OnMapChange; // (map)

    // observable property: the map being played
    Object* CurrentMap() const { return m_currentMap.Get(); }
    void SetCurrentMap(Object* map);

    // Called by the teleport when the ball flies in: the next map becomes current and the ball
    // is set down at its spawn area.
    void TransportPlayer();

    void Fields(FieldVisitor& v) override;

    static constexpr float kTeleportLinger = 3.0f;
    static constexpr float kTeleportRayLength = 10.0f;

protected:
    void Start() override;

private:
    void GoalCountChangeHandler(int goalCount);
    void SpawnTeleport();
    Object* MapAt(int index) const;

    Ref<Object> m_currentMap;
    int goalCountTrigger = 0;
    int currentMapIndex = 0; // once a teleport is due: the map it leads to
    Ref<Object> teleport;
};
