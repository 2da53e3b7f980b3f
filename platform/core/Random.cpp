// platform/core/Random.cpp — splitmix64, the same on every machine and library.
#include "platform/core/Random.h"

// Draws use up the scripted values first and reach the generator only when none are left, so a
// scripted draw does not advance the state. Reseeding also drops whatever is still queued.
void Random::Seed(std::uint64_t seed) {
    state = seed;
    scripted.clear();
}

std::uint64_t Random::Next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

void Random::Script(std::initializer_list<double> values) {
    scripted.insert(scripted.end(), values.begin(), values.end());
}

float Random::Range(float min, float max) {
    // Scripted values are not held to min and max.
    if (!scripted.empty()) {
        const double value = scripted.front();
        scripted.pop_front();
        return static_cast<float>(value);
    }
    // 24 bits give every float step of [0, 1], with 1 itself reachable
    const double unit = static_cast<double>(Next() >> 40) / double((1u << 24) - 1);
    return static_cast<float>(min + (double(max) - double(min)) * unit);
}

int Random::Range(int min, int max) {
    if (!scripted.empty()) {
        const double value = scripted.front();
        scripted.pop_front();
        return static_cast<int>(value);
    }
    // Returns without drawing, so the sequence does not advance.
    if (max <= min) {
        return min;
    }
    // Subtracting in 64 bits keeps the widest int ranges from overflowing.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Scales the top 32 bits down to [0, span). For min 1 and max 7, a draw of 0x80000000 gives 3,
    // so the result is 4.
    return static_cast<int>(min + static_cast<std::int64_t>(((Next() >> 32) * span) >> 32));
}
