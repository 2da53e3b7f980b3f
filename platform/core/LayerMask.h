// platform/core/LayerMask.h — a set of the 32 physics layers.
#pragma once
#include <cstdint>

struct LayerMask {
    std::uint32_t bits = 0;

    static constexpr LayerMask All() { return {0xffffffffu}; }
    static constexpr LayerMask Only(int layer) { return {1u << layer}; }
    constexpr bool Contains(int layer) const { return (bits >> layer) & 1u; }
    constexpr bool operator==(const LayerMask& o) const { return bits == o.bits; }
};

// Layer 2 ignores rays; the default ray mask is every other layer.
constexpr int kIgnoreRaycastLayer = 2;
constexpr LayerMask kDefaultRaycastLayers{~(1u << kIgnoreRaycastLayer)};
