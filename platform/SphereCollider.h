// platform/SphereCollider.h — a sphere around the collider's centre.
#pragma once
#include "platform/Collider.h"

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    void Fields(FieldVisitor& v) override;
};
