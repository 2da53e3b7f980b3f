// platform/core/Handle.h — process-wide ids with a generation for objects and components.
#pragma once
#include <cstdint>
#include <vector>

// What a Ref stores: a slot and the generation that slot had when the target registered.
struct HandleId {
    std::uint32_t index = 0; // 0 is the null handle
    std::uint32_t generation = 0;

    constexpr bool operator==(const HandleId& o) const {
        return index == o.index && generation == o.generation;
    }
    constexpr bool IsNull() const { return index == 0; }
};

// Base of everything a Ref can name. Registers itself on construction and retires its slot on
// destruction, so a stale handle from any earlier scene or test never finds a new target.
class Handled {
public:
    Handled();
    Handled(const Handled&);
    Handled& operator=(const Handled&) { return *this; }
    virtual ~Handled();

    HandleId Id() const { return id; }

    static Handled* Resolve(HandleId id);

private:
    HandleId id;
};
