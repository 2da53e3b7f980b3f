// platform/ui/UIElement.h — the rectangle of a UI object on the screen, drawn as a panel when its
// colour is not transparent. Text, buttons, sliders and toggles on the object live inside it.
#pragma once
#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/scene/Component.h"

class UIElement : public Component {
public:
    // set in the scene: pixels of the 1280×720 screen, origin top left
    Vector2 position;
    Vector2 size{100, 40};
    Color color{0, 0, 0, 0};
    bool raycastTarget = true;
    float cornerRadius = 0.0f;

    struct Rect {
        float x, y, w, h;
        bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
        Vector2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    };
    // Where it is drawn now: moved and faded by the animators above it.
    Rect ScreenRect() const;
    float Alpha() const;
    float Scale() const;
    bool IsVisible() const { return IsActiveAndEnabled() && Alpha() > 0.01f; }
    // An animator on it or above it is still moving it: shown, but not yet (or no longer) in
    // place, so it takes no press.
    bool InMotion() const;

    void Fields(FieldVisitor& v) override;
};
