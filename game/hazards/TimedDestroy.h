// game/hazards/TimedDestroy.h — removes its object a set time after it starts (short-lived
// effects such as a projectile's impact).
#pragma once
#include "platform/scene/Behaviour.h"

class TimedDestroy : public Behaviour {
public:
    // set in the scene
    double lifetime = 1.0; // seconds of game time

    void Fields(FieldVisitor& v) override { v.Field("lifetime", lifetime); }

protected:
    void Start() override;
};
