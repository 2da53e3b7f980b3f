// platform/CapsuleCollider.h — a capsule along one local axis.
#pragma once
#include "platform/Collider.h"

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1; // 0 = x, 1 = y, 2 = z
    void Fields(FieldVisitor& v) override;
};
