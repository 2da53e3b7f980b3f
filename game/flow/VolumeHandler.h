// game/flow/VolumeHandler.h — sets the listener volume from a control, without storing it.
#pragma once
#include "platform/scene/Behaviour.h"

class VolumeHandler : public Behaviour {
public:
    // bound to a volume control; scales every sound. A volume below 0 is silence.
    void SetVolume(float vol);
};
