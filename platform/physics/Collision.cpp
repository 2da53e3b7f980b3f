// platform/physics/Collision.cpp
#include "platform/physics/Collision.h"

#include "platform/physics/Collider.h"
#include "platform/scene/Object.h"

// Goes through the other collider, which must be set: it is null by default.
Object& Collision::GetObject() const {
    return collider->GetObject();
}
