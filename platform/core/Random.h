// platform/core/Random.h — the run's one seeded generator; tests can script the next draws.
#pragma once
#include <cstdint>
#include <deque>

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    void Seed(std::uint64_t seed);

    // A float in [min, max], both ends included.
    float Range(float min, float max);
    // An integer in [min, max): the upper bound is never drawn. Gives min when max <= min.
    int Range(int min, int max);

    // Queues values that the next draws return as they are (a float draw takes the value, an
    // integer draw its whole part), before the generator is asked again.
    void Script(std::initializer_list<double> values);
    void Script(double value) { scripted.push_back(value); }
    std::size_t ScriptedLeft() const { return scripted.size(); }

private:
    std::uint64_t Next();

    std::uint64_t state = 0;
    std::deque<double> scripted;
};
