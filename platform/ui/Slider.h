// platform/ui/Slider.h — a horizontal slider; listeners hear only real changes of its value.
#pragma once
#include "platform/scene/Component.h"
#include "platform/ui/UIEvent.h"

class Slider : public Component {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    UIEvent onValueChanged;

    float Value() const { return value; }
    // Clamps; notifies only when the value changes.
    void SetValue(float v);
    // A press at a screen x inside the slider's rectangle.
    void PressAt(float screenX);

    void Fields(FieldVisitor& v) override;

private:
    float value = 1.0f;
};
