// game/effects/DisableFrustrumCulling.h — lets the camera draw everything within about 50000
// units: before each culling pass the camera culls against a huge box around itself instead of
// its view frustum. Generated discs and rings declare thin bounds that the frustum would miss.
#pragma once
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class Camera;

class DisableFrustrumCulling : public Behaviour {
protected: // behaviour hooks
    void Start() override;
    void OnPreCull() override;
    void OnDisabled() override;

private:
    Ref<Camera> cam;
};
