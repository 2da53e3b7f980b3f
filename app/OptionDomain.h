// app/OptionDomain.h — the numbers each command-line option takes, read strictly: a whole
// option text that is a number inside its domain, or a message a person can read ("must be 0 or
// more", "\"abc\" is not a whole number"). Nothing is clamped or rounded into the domain.
#pragma once
#include <cstdint>
#include <limits>
#include <string>

class OptionDomain {
public:
    // Empty when `text` is a whole number from `min` to `max`, else what is wrong with it.
    static std::string WholeNumber(const std::string& text, long long min,
                                   long long max = std::numeric_limits<long long>::max());
    static std::string Seed(const std::string& text);
    // A finite number of seconds from 0 to `max`.
    static std::string Seconds(const std::string& text, double max);
};
