// game/effects/Debris.cpp
#include "game/effects/Debris.h"

#include "game/flow/Parameters.h"
#include "platform/scene/Object.h"

// Each time the cube is enabled it draws a random lifetime and schedules its own switch-off by
// method name.
void Debris::OnEnabled() {
    Invoke("Deactivate",
           GetRandom().Range(Parameters::goalExplosionMinLife, Parameters::goalExplosionMaxLife));
}

void Debris::Deactivate() {
    GetObject().SetActive(false);
}
