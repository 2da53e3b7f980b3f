// app/OptionDomain.cpp
#include "app/OptionDomain.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "platform/core/FloatText.h"

namespace {
// Checks option texts against the numbers they may hold and answers with a message, empty when the
// text is good. The readers tell apart a number, a number that does not fit its type, and no
// number at all; the public checks then choose between a message about the domain and one about
// the form. The value read is not handed back, so a caller has to convert the text itself.
std::string NotA(const std::string& text, const char* kind) {
    return "\"" + text + "\" is not " + kind;
}

std::string Range(long long min, long long max) {
    if (max == std::numeric_limits<long long>::max()) {
        return "must be " + std::to_string(min) + " or more";
    }
    return "must be from " + std::to_string(min) + " to " + std::to_string(max);
}

// Reads the whole text as T; `range` is set when it is a number too large or small for T.
template <class T> bool ReadWhole(const std::string& text, T& value, bool& range) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars moves past all the digits even when the value does not fit, so
    // "99999999999999999999" sets range for a long long, while the same digits followed by "x"
    // count as no number.
    range = error == std::errc::result_out_of_range && at == end;
    return error == std::errc() && at == end && !text.empty();
}
// Not every standard library the game is built with reads floating-point numbers with from_chars.
bool ReadWhole(const std::string& text, double& value, bool& range) {
    std::string word = text.substr(!text.empty() && text[0] == '-' ? 1 : 0);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    if (word == "inf" || word == "infinity" || word == "nan" ||
        (word.starts_with("nan(") && word.ends_with(")"))) {
        value = std::strtod(text.c_str(), nullptr); // read, and left for the range check to refuse
        range = false;
        return true;
    }
    const std::optional<double> read = FloatText::ParseAs<double>(text);
    range = false;
    if (!read) {
        // a number the double cannot hold still reads as one, out of range
        range = FloatText::ParseAs<long double>(text).has_value();
        return false;
    }
    value = *read;
    return true;
}
} // namespace

std::string OptionDomain::WholeNumber(const std::string& text, long long min, long long max) {
    long long value = 0;
    bool range = false;
    if (!ReadWhole(text, value, range)) {
        // A positive number too large for a long long gets the upper limit as its message, since
        // "must be 0 or more" would not explain the refusal. A set range implies a non-empty text,
        // so text[0] exists.
        if (range && text[0] != '-' && max == std::numeric_limits<long long>::max()) {
            return "must be at most " + std::to_string(max);
        }
        return range ? Range(min, max) : NotA(text, "a whole number");
    }
    return value < min || value > max ? Range(min, max) : std::string();
}

std::string OptionDomain::Seed(const std::string& text) {
    unsigned long long value = 0;
    bool range = false;
    // from_chars takes no minus for an unsigned type, so "-5" would come out as no number. Read as
    // signed, it gets the domain message, while "-abc" is still called no whole number.
    if (!text.empty() && text[0] == '-') {
        long long negative = 0;
        return ReadWhole(text, negative, range) || range ? "must be from 0 to 18446744073709551615"
                                                         : NotA(text, "a whole number");
    }
    if (!ReadWhole(text, value, range)) {
        return range ? "must be from 0 to 18446744073709551615" : NotA(text, "a whole number");
    }
    return {};
}

std::string OptionDomain::Seconds(const std::string& text, double max) {
    double value = 0;
    bool range = false;
    const std::string domain =
        "must be a number of seconds from 0 to " + std::to_string(static_cast<long long>(max));
    if (!ReadWhole(text, value, range)) {
        return range ? domain : NotA(text, "a number");
    }
    // Infinity and NaN pass ReadWhole and are turned away here with the domain message.
    return std::isfinite(value) && value >= 0.0 && value <= max ? std::string() : domain;
}
