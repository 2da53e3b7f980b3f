// game/player/KillFloor.h — the deadly ground: switches off recyclable objects (layer 12) that
// fall into it. The ball reacts to the floor's tag on its own.
#pragma once
#include "platform/scene/Behaviour.h"

class KillFloor : public Behaviour {
public:
    static constexpr int kRecycleLayer = 12;

protected:
    void OnTriggerEntered(Collider& other) override;
};
