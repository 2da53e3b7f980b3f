// platform/services/SettingsStore.cpp — the value kinds of the store and the "--set" syntax.
#include "platform/services/SettingsStore.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/core/FloatText.h"

// Converts setting values between integer, float and text, and turns "KEY=VALUE" into a checked
// assignment. ParseSettingAssignment splits the text, ParseValue picks the kind, and OutsideDomain
// refuses values a known key cannot take; ApplySetting then writes the result under its own kind.
// Text and ParseValue must agree on the point as the mark of a float, or a listed value would come
// back as another kind.
int SettingValue::AsInt() const {
    if (!IsFloat()) {
        return intValue;
    }
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(floatValue)) {
        return 0;
    }
    // Clamped first: converting an out-of-range float to int is undefined.
    constexpr float twoToThe31 = 2147483648.0f;
    if (floatValue <= -twoToThe31) {
        return std::numeric_limits<int>::min();
    }
    // The largest int, 2147483647, has no exact float; the nearest is 2147483648, so the limit
    // itself must be clamped too.
    if (floatValue >= twoToThe31) {
        return std::numeric_limits<int>::max();
    }
    // The cast drops the fraction towards zero: 1.9 gives 1 and -1.9 gives -1.
    return static_cast<int>(floatValue);
}

float SettingValue::AsFloat() const {
    // Integers beyond 16777216 may be rounded, as a float holds 24 significant bits.
    return IsFloat() ? floatValue : static_cast<float>(intValue);
}

std::string SettingValue::Text() const {
    if (!IsFloat()) {
        return std::to_string(intValue);
    }
    // Handled before the point is added, which would otherwise make "inf.0".
    if (!std::isfinite(floatValue)) {
        return std::isnan(floatValue) ? "nan" : (floatValue > 0 ? "inf" : "-inf");
    }
    // The shortest text that reads back as the same float, with a point even in exponent form.
    std::string text = FloatText::Shortest(floatValue);
    // The ".0" goes before an exponent: "1" becomes "1.0", and "1e+20" becomes "1.0e+20".
    if (text.find('.') == std::string::npos) {
        const std::size_t exponent = text.find('e');
        text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
    }
    return text;
}

namespace {
std::optional<SettingValue> ParseValue(std::string_view text) {
    const char* const first = text.data();
    const char* const last = text.data() + text.size();
    if (text.find('.') != std::string_view::npos) {
        const std::optional<float> value = FloatText::Parse(text);
        if (!value || !std::isfinite(*value)) {
            return std::nullopt;
        }
        return SettingValue::Float(*value);
    }
    int value = 0;
    const auto result = std::from_chars(first, last, value);
    // The whole text must be used up: "1e5" has no point, so it is read as an integer, stops at
    // the "e" and is refused. Empty text, a leading "+" and values too large for an int fail too.
    if (result.ec != std::errc{} || result.ptr != last) {
        return std::nullopt;
    }
    return SettingValue::Int(value);
}
// The keys the game reads, each with the values it can play with; other keys are stored as given.
std::string OutsideDomain(std::string_view key, const SettingValue& value) {
    if (key == "playcount" && (value.IsFloat() || value.intValue < 0)) {
        return "is a count from 0 to 2147483647";
    }
    if ((key == "explosions" || key == "tutorial") &&
        (value.IsFloat() || (value.intValue != 0 && value.intValue != 1))) {
        return "is 0 or 1";
    }
    // the options screen's slider runs from 0 to 1
    if (key == "volume" && !(value.AsFloat() >= 0.0f && value.AsFloat() <= 1.0f)) {
        return "is a number from 0.0 to 1.0";
    }
    return {};
}
} // namespace

std::optional<SettingAssignment> ParseSettingAssignment(std::string_view text, std::string& error) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        error = "expected KEY=VALUE, got '" + std::string(text) + "'";
        return std::nullopt;
    }
    // The first "=" ends the key, so "a=b=c" has the value "b=c", which is then refused as no
    // number.
    const std::string_view key = text.substr(0, equals);
    const std::string_view valueText = text.substr(equals + 1);
    const std::optional<SettingValue> value = ParseValue(valueText);
    if (!value) {
        error = "the value of '" + std::string(key) +
                "' must be an integer, or a float written with a point, got '" + std::string(valueText) + "'";
        return std::nullopt;
    }
    if (const std::string outside = OutsideDomain(key, *value); !outside.empty()) {
        error = "'" + std::string(key) + "' " + outside + ", got '" + std::string(valueText) + "'";
        return std::nullopt;
    }
    return SettingAssignment{std::string(key), *value};
}

void ApplySetting(SettingsStore& store, const SettingAssignment& assignment) {
    if (assignment.value.IsFloat()) {
        store.SetFloat(assignment.key, assignment.value.floatValue);
    } else {
        // Nothing here calls Save(); that is left to the caller.
        store.SetInt(assignment.key, assignment.value.intValue);
    }
}

std::vector<std::string> SettingsListing(const SettingsStore& store) {
    std::vector<std::string> lines;
    for (const auto& [key, value] : store.Entries()) {
        lines.push_back(key + "=" + value);
    }
    return lines;
}
