// platform/ui/Text.h — a text label drawn inside its object's UI rectangle.
#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Component.h"

class Text : public Component {
public:
    std::string text;
    float fontSize = 32.0f;
    Color color = Color::White();
    std::string alignment = "center"; // "left", "center", "right"

    void Fields(FieldVisitor& v) override {
        v.Field("text", text);
        v.Field("fontSize", fontSize);
        v.Field("color", color);
        v.Field("alignment", alignment);
    }
};
