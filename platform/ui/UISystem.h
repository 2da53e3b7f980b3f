// platform/ui/UISystem.h — the retained UI: animators, the pointer-over-UI test and press dispatch,
// all on the same rectangles that are drawn.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Vector2.h"

class Input;
class Object;
class Scene;
class UIElement;

class UISystem {
public:
    // Advances animators, then routes this frame's press to the topmost element under it. An
    // element whose panel is still sliding counts as UI under the pointer but takes no press;
    // a hidden one is not there at all.
    void BeginFrame(Scene& scene, Input& input, std::int64_t realDeltaTicks);
    // The visible elements in drawing order (scene order: later ones on top).
    std::vector<UIElement*> Elements(const Scene& scene) const;
    // The topmost visible element that takes the pointer at that point, if any.
    UIElement* HitTest(const Scene& scene, Vector2 point) const;

private:
    void Press(UIElement& element, Vector2 point);
    int presses = 0;
};
