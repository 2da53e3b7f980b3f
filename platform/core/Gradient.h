// platform/core/Gradient.h — colour and alpha keys over a normalised time, as trails and particles use.
#pragma once
#include <vector>

#include "platform/core/Color.h"

struct GradientColorKey {
    Color color; // rgb used; alpha ignored
    float time = 0.0f;
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
};

struct Gradient {
    std::vector<GradientColorKey> colorKeys{{Color::White(), 0.0f}, {Color::White(), 1.0f}};
    std::vector<GradientAlphaKey> alphaKeys{{1.0f, 0.0f}, {1.0f, 1.0f}};

    void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
        colorKeys = std::move(colors);
        alphaKeys = std::move(alphas);
    }
    // The colour at time t: keys interpolated linearly, clamped at the ends.
    Color Evaluate(float t) const;

    bool operator==(const Gradient& o) const;
};
