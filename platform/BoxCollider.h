// platform/BoxCollider.h — a box of the given size around the collider's centre.
#pragma once
#include "platform/Collider.h"

class BoxCollider : public Collider {
public:
    Vector3 size = Vector3::One();
    void Fields(FieldVisitor& v) override;
};
