// game/effects/Debris.h — a pooled debris cube: switches itself off 3 to 20 s after activation,
// which returns it to the pool.
#pragma once
#include "platform/scene/Behaviour.h"

class Debris : public Behaviour {
public:
    void Deactivate();

protected:
    void OnEnabled() override;
};
