// game/maps/SpawnArea.h — a map's placement rectangle and arrival point: goals and hazards are
// drawn inside it at its height, the teleport stands on the ground below it and the ball arrives
// at its position.
#pragma once
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

class SpawnArea : public Component {
public:
    // set in the scene: the full extent of the box; only x (width) and z (depth) are read
    Vector3 size;
    bool drawSpawn = false; // a development drawing of the box; no effect on play

    // The rectangle's centre and its placement height: the object's world position.
    Vector3 Centre() const;

    void Fields(FieldVisitor& v) override;
};
