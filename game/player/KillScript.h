// game/player/KillScript.h — a deadly obstacle: harmless for 2 s, then it destroys the ball on
// contact with a black explosion.
#pragma once
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class KillScript : public Behaviour {
public:
    void Fields(FieldVisitor&) override {}

protected:
    void Start() override;
    void OnTriggerEntered(Collider& other) override;

private:
    Routine WaitForSec(double seconds);
    Ref<Collider> col;
};
