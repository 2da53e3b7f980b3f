// platform/Toggle.cpp
#include "platform/Toggle.h"

#include "platform/Object.h"
#include "platform/Scene.h"

// Stores the on state and calls listeners only when it changes.
void Toggle::SetIsOn(bool on) {
    if (on == isOn) {
        return;
    }
    isOn = on;
    onValueChanged.Invoke(GetScene(), isOn);
}
