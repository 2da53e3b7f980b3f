// platform/ui/Button.h — a control that calls its click event when pressed.
#pragma once
#include "platform/scene/Component.h"
#include "platform/ui/UIEvent.h"

class Button : public Component {
public:
    UIEvent onClick;
    bool interactable = true;

    void Press();
    void Fields(FieldVisitor& v) override {
        v.Field("onClick", onClick.targets);
        v.Field("interactable", interactable);
    }
};
