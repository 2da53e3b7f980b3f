// platform/render/TextMesh.h — text shown in the world (the floating score).
#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Component.h"

class TextMesh : public Component {
public:
    std::string text;
    Color color = Color::White();
    float characterSize = 1.0f;

    void Fields(FieldVisitor& v) override {
        v.Field("text", text);
        v.Field("color", color);
        v.Field("characterSize", characterSize);
    }
};
