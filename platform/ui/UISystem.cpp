// platform/ui/UISystem.cpp
#include "platform/ui/UISystem.h"

#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UIElement.h"

std::vector<UIElement*> UISystem::Elements(const Scene& scene) const {
    std::vector<UIElement*> elements = scene.ComponentsOfType<UIElement>();
    std::erase_if(elements,
                  [](const UIElement* e) { return !e->GetObject().ActiveInHierarchy() || !e->IsVisible(); });
    return elements;
}

// The loop runs to the end because the last match wins. Rectangles include their edges, so on a
// shared edge the later element is hit.
UIElement* UISystem::HitTest(const Scene& scene, Vector2 point) const {
    UIElement* hit = nullptr;
    for (UIElement* e : Elements(scene)) {
        if (e->raycastTarget && e->ScreenRect().Contains(point)) {
            hit = e; // later elements are drawn on top
        }
    }
    return hit;
}

// Animators advance first, so the press is tested against this frame's rectangles and not the
// previous frame's.
void UISystem::BeginFrame(Scene& scene, Input& input, std::int64_t realDeltaTicks) {
    std::vector<Animator*> animators = scene.ComponentsOfType<Animator>();
    // An animator on an inactive object is not advanced and so gets no time for these frames.
    std::erase_if(animators, [](const Animator* a) { return !a->GetObject().ActiveInHierarchy(); });
    for (Animator* a : animators) {
        a->Advance(realDeltaTicks);
    }
    UIElement* hit = HitTest(scene, input.PointerPosition());
    // Set without a press too, and for an element in motion, before the test that decides about
    // pressing.
    input.SetPointerOverUI(hit != nullptr);
    if (input.PointerDown() && hit && !hit->InMotion()) {
        Press(*hit, input.PointerPosition());
    }
}

void UISystem::Press(UIElement& element, Vector2 point) {
    ++presses;
    // A click handler may destroy the object, and element with it, so this reference is tested
    // before element is used again. An object with several controls gets the press on each, in the
    // order below.
    const Ref<Object> object(&element.GetObject());
    if (Button* b = element.GetComponent<Button>(); b && b->IsActiveAndEnabled()) {
        b->Press();
    }
    if (!object) {
        return;
    }
    if (Toggle* t = element.GetComponent<Toggle>(); t && t->IsActiveAndEnabled()) {
        t->Press();
    }
    if (Slider* s = element.GetComponent<Slider>(); s && s->IsActiveAndEnabled()) {
        s->PressAt(point.x);
    }
    if (EventTrigger* e = element.GetComponent<EventTrigger>(); e && e->IsActiveAndEnabled()) {
        e->PointerClick();
    }
}
