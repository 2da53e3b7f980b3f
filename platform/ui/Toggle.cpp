// platform/ui/Toggle.cpp
#include "platform/ui/Toggle.h"

#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

void Toggle::SetIsOn(bool on) {
    if (on == isOn) {
        return;
    }
    // Set before the call, so a listener reading IsOn() sees the new state.
    isOn = on;
    onValueChanged.Invoke(GetScene(), isOn);
}
