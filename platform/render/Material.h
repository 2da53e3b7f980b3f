// platform/render/Material.h — a renderer's own material: a shader name and named colour properties.
#pragma once
#include <map>
#include <string>

#include "platform/core/Color.h"

class Material {
public:
    std::string shader = "lit"; // "lit", "unlit", "additive"
    std::map<std::string, Color> colors{{"_Color", Color::White()}};

    Color GetColor(const std::string& property = "_Color") const {
        const auto it = colors.find(property);
        return it == colors.end() ? Color::White() : it->second;
    }
    void SetColor(const std::string& property, const Color& c) { colors[property] = c; }
    void SetColor(const Color& c) { colors["_Color"] = c; }
};
