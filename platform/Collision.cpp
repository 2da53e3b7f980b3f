// platform/Collision.cpp
#include "platform/Collision.h"

#include "platform/Collider.h"
#include "platform/Object.h"

// Gives the collider's object; the collider must not be null.
Object& Collision::GetObject() const {
    return collider->GetObject();
}
