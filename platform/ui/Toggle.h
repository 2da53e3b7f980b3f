// platform/ui/Toggle.h — an on/off control; listeners hear only real changes.
#pragma once
#include "platform/scene/Component.h"
#include "platform/ui/UIEvent.h"

class Toggle : public Component {
public:
    UIEvent onValueChanged;

    bool IsOn() const { return isOn; }
    void SetIsOn(bool on);
    // Going through SetIsOn with the opposite state means a press notifies.
    void Press() { SetIsOn(!isOn); }

    void Fields(FieldVisitor& v) override {
        // Bound directly, not through SetIsOn, so a visitor that changes it notifies nobody.
        v.Field("isOn", isOn);
        v.Field("onValueChanged", onValueChanged.targets);
    }

private:
    bool isOn = true;
};
