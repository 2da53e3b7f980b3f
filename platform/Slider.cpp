// platform/Slider.cpp
#include "platform/Slider.h"

#include <algorithm>

#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/UIElement.h"

// Holds a value between minValue and maxValue, which must be in that order for the clamp. Presses
// go through SetValue too, so listeners are called only when the clamped value differs from the
// current one.
void Slider::SetValue(float v) {
    const float clamped = std::clamp(v, minValue, maxValue);
    if (clamped == value) {
        return;
    }
    value = clamped;
    onValueChanged.Invoke(GetScene(), value);
}

void Slider::PressAt(float screenX) {
    const UIElement* element = GetComponent<UIElement>();
    if (!element) {
        return;
    }
    const UIElement::Rect r = element->ScreenRect();
    // On a rect starting at 100 and 200 wide, a press at 150 gives 0.25; a rect with no width
    // gives the minimum.
    const float t = r.w > 0 ? (screenX - r.x) / r.w : 0.0f;
    SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::Fields(FieldVisitor& v) {
    v.Field("minValue", minValue);
    v.Field("maxValue", maxValue);
    v.Field("value", value);
    v.Field("onValueChanged", onValueChanged.targets);
}
