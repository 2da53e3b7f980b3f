// platform/ui/UIElement.cpp
#include "platform/ui/UIElement.h"

#include "platform/scene/Object.h"
#include "platform/ui/Animator.h"

// Offsets add up from the object itself to its root: 30 from its own animator and 10 from its
// parent's shift it by 40. The size stays as set.
UIElement::Rect UIElement::ScreenRect() const {
    Vector2 offset;
    for (const Object* o = &GetObject(); o; o = o->Parent()) {
        if (const Animator* a = o->GetComponent<Animator>()) {
            offset = offset + a->CurrentOffset();
        }
    }
    return {position.x + offset.x, position.y + offset.y, size.x, size.y};
}

// One moving animator on the way up is enough, and the walk stops there.
bool UIElement::InMotion() const {
    for (const Object* o = &GetObject(); o; o = o->Parent()) {
        if (const Animator* a = o->GetComponent<Animator>(); a && a->InMotion()) {
            return true;
        }
    }
    return false;
}

// Factors multiply, so 0.5 here and 0.5 on the parent give 0.25, and a single 0 anywhere above
// hides the element.
float UIElement::Alpha() const {
    float alpha = 1.0f;
    for (const Object* o = &GetObject(); o; o = o->Parent()) {
        if (const Animator* a = o->GetComponent<Animator>()) {
            alpha *= a->CurrentAlpha();
        }
    }
    return alpha;
}

// Without an animator on the chain the result stays 1.
float UIElement::Scale() const {
    float scale = 1.0f;
    for (const Object* o = &GetObject(); o; o = o->Parent()) {
        if (const Animator* a = o->GetComponent<Animator>()) {
            scale *= a->CurrentScale();
        }
    }
    return scale;
}

void UIElement::Fields(FieldVisitor& v) {
    v.Field("position", position);
    v.Field("size", size);
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
    v.Field("cornerRadius", cornerRadius);
}
