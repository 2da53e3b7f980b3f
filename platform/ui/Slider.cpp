// platform/ui/Slider.cpp
#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/ui/UIElement.h"

void Slider::SetValue(float v) {
    // std::clamp requires minValue to be no greater than maxValue.
    const float clamped = std::clamp(v, minValue, maxValue);
    if (clamped == value) {
        return;
    }
    // Stored before the call, so a listener reading Value() gets the new number.
    value = clamped;
    onValueChanged.Invoke(GetScene(), value);
}

void Slider::PressAt(float screenX) {
    const UIElement* element = GetComponent<UIElement>();
    if (!element) {
        return;
    }
    const UIElement::Rect r = element->ScreenRect();
    // A zero width gives 0 instead of a division by zero. With x 100 and width 200, a press at 150
    // gives 0.25.
    const float t = r.w > 0 ? (screenX - r.x) / r.w : 0.0f;
    SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::Fields(FieldVisitor& v) {
    v.Field("minValue", minValue);
    v.Field("maxValue", maxValue);
    v.Field("value", value);
    v.Field("onValueChanged", onValueChanged.targets);
}
