// platform/core/Gradient.cpp
#include "platform/core/Gradient.h"

#include <algorithm>

namespace {
// Samples colour and alpha separately, each from its own key list, and joins the results. Both go
// through one template that sorts a copy of the keys by time, holds the end values outside their
// range and blends linearly between neighbours. An empty list gives the fallback, white or opaque.
template <class Key, class Value>
Value Sample(const std::vector<Key>& keys, float t, Value fallback, Value (*valueOf)(const Key&)) {
    if (keys.empty()) {
        return fallback;
    }
    std::vector<Key> sorted = keys;
    // Stable, so keys with equal times keep their list order and form a step: with two at 0.5, t =
    // 0.5 ends on the first, and anything just above starts from the second.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
    if (t <= sorted.front().time) {
        return valueOf(sorted.front());
    }
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (t <= sorted[i].time) {
            const float span = sorted[i].time - sorted[i - 1].time;
            // Keys at 0.2 and 0.6 with t = 0.3 give 0.1 / 0.4 = 0.25.
            const float u = span > 0 ? (t - sorted[i - 1].time) / span : 1.0f;
            const Value a = valueOf(sorted[i - 1]);
            const Value b = valueOf(sorted[i]);
            return a + (b - a) * u;
        }
    }
    return valueOf(sorted.back());
}

// Supplies the arithmetic Sample() needs, which Color lacks.
struct Rgb {
    float r, g, b;
    Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
    Rgb operator-(const Rgb& o) const { return {r - o.r, g - o.g, b - o.b}; }
    Rgb operator*(float s) const { return {r * s, g * s, b * s}; }
};
} // namespace

Color Gradient::Evaluate(float t) const {
    const Rgb rgb = Sample<GradientColorKey, Rgb>(colorKeys, t, Rgb{1, 1, 1}, [](const GradientColorKey& k) {
        return Rgb{k.color.r, k.color.g, k.color.b};
    });
    const float alpha = Sample<GradientAlphaKey, float>(alphaKeys, t, 1.0f,
                                                        [](const GradientAlphaKey& k) { return k.alpha; });
    return {rgb.r, rgb.g, rgb.b, alpha};
}

// Compares keys in stored order, so the same keys listed differently are unequal.
bool Gradient::operator==(const Gradient& o) const {
    if (colorKeys.size() != o.colorKeys.size() || alphaKeys.size() != o.alphaKeys.size()) {
        return false;
    }
    for (std::size_t i = 0; i < colorKeys.size(); ++i) {
        if (colorKeys[i].color != o.colorKeys[i].color || colorKeys[i].time != o.colorKeys[i].time) {
            return false;
        }
    }
    for (std::size_t i = 0; i < alphaKeys.size(); ++i) {
        if (alphaKeys[i].alpha != o.alphaKeys[i].alpha || alphaKeys[i].time != o.alphaKeys[i].time) {
            return false;
        }
    }
    return true;
}
