// platform/Button.h — a control that calls its click event when pressed.
#pragma once
#include "platform/Component.h"
#include "platform/UIEvent.h"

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
