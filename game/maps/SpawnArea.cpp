// game/maps/SpawnArea.cpp
#include "game/maps/SpawnArea.h"

#include "platform/scene/Transform.h"

// Gives the object's own position as the centre and lists its fields for the visitor.
Vector3 SpawnArea::Centre() const {
    return GetTransform().Position();
}

void SpawnArea::Fields(FieldVisitor& v) {
    v.Field("size", size);
    v.Field("drawSpawn", drawSpawn);
}
