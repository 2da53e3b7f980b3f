// platform/core/FloatText.h — floats to text and back, the same bytes on every target.
//
// The text is the shortest that reads back as the same float, written as std::to_chars writes
// it: plain or with an exponent ("1e+10", "1.5e-07"), whichever is shorter, plain on a tie. It
// is built from printf and strtof, which every C library rounds correctly, because not every
// standard library the game is built with has float to_chars and from_chars.
#pragma once
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace FloatText {

namespace detail {
// The digits of a decimal d.ddd × 10^exponent, as an integer and a count.
struct Decimal {
    std::uint64_t digits = 0;
    int count = 0;
    int exponent = 0;
};

inline std::string ScientificText(const Decimal& d) {
    std::string text = std::to_string(d.digits);
    if (text.size() > 1) {
        text.insert(1, ".");
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    return text + exponent;
}

// A whole number is written with all its digits, exactly, as printf's %f writes it.
inline std::string PlainText(const Decimal& d, float value) {
    const std::string digits = std::to_string(d.digits);
    const int point = d.exponent + 1; // digits before the point
    if (point <= 0) {
        return "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    }
    if (point >= d.count) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
        return buffer;
    }
    return digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
}

inline bool ReadsBackAs(const Decimal& d, float value) {
    return std::strtof(ScientificText(d).c_str(), nullptr) == value;
}

// The value's decimal rounded to `count` significant digits, as printf rounds it.
inline Decimal Rounded(float value, int count) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*e", count - 1, static_cast<double>(value));
    Decimal d;
    d.count = count;
    const char* p = buffer;
    for (; *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            d.digits = d.digits * 10 + static_cast<std::uint64_t>(*p - '0');
        }
    }
    d.exponent = std::atoi(p + 1);
    return d;
}

inline std::uint64_t PowerOfTen(int n) {
    std::uint64_t p = 1;
    while (n-- > 0) {
        p *= 10;
    }
    return p;
}

// The neighbour of `d` one unit away in its last digit, on the far side of `value`.
inline std::optional<Decimal> OtherSide(const Decimal& d, float value) {
    const bool below = std::strtod(ScientificText(d).c_str(), nullptr) < static_cast<double>(value);
    Decimal n = d;
    if (below) {
        ++n.digits;
        if (n.digits == PowerOfTen(d.count)) { // 9.99 -> 10.0: one digit more, so not shorter
            return std::nullopt;
        }
    } else {
        if (n.digits == PowerOfTen(d.count - 1)) { // 1.00 -> 0.999: fewer digits, tried before
            return std::nullopt;
        }
        --n.digits;
    }
    return n;
}

// The shortest decimal that reads back as `value` (positive, finite); of two equally short, the
// nearer.
inline Decimal Shortest(float value) {
    for (int count = 1; count < 9; ++count) {
        const Decimal nearest = Rounded(value, count);
        if (ReadsBackAs(nearest, value)) {
            return nearest;
        }
        // next to a power of two the interval that reads back is lopsided: the nearest decimal
        // may miss it on the narrow side while its neighbour fits on the wide one
        if (const std::optional<Decimal> other = OtherSide(nearest, value);
            other && ReadsBackAs(*other, value)) {
            return *other;
        }
    }
    return Rounded(value, 9); // nine digits always read back
}

// Drops trailing zeros of the digits ("%.3e" of 0.5 has none, but 1.0e+00 is "1").
inline Decimal Trimmed(Decimal d) {
    while (d.count > 1 && d.digits % 10 == 0) {
        d.digits /= 10;
        --d.count;
    }
    return d;
}
} // namespace detail

// The shortest text of `value` ("0.1", "1e+10", "-0", "inf", "nan").
inline std::string Shortest(float value) {
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0.0f) {
        return sign + "0";
    }
    const detail::Decimal d = detail::Trimmed(detail::Shortest(std::fabs(value)));
    const std::string plain = detail::PlainText(d, std::fabs(value));
    const std::string scientific = detail::ScientificText(d);
    return sign + (scientific.size() < plain.size() ? scientific : plain);
}

// Reads the whole of `text` as a float (or a double, with ParseAs<double>): an optional minus, digits with an
// optional point, and an optional exponent; no spaces, no plus sign, no hexadecimal, no "inf" or "nan".
// Nothing when the text is not such a number or its value lies beyond the float range (a nonzero number that
// would read as 0 included).
template <class T = float> std::optional<T> ParseAs(std::string_view text) {
    std::size_t i = 0;
    const auto digitsFrom = [&text](std::size_t& at) {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        return at - start;
    };
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    std::size_t mantissaDigits = digitsFrom(i);
    bool nonzero = text.substr(0, i).find_first_of("123456789") != std::string_view::npos;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionStart = ++i;
        mantissaDigits += digitsFrom(i);
        nonzero = nonzero || text.substr(fractionStart, i - fractionStart).find_first_of("123456789") !=
                                 std::string_view::npos;
    }
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t at = i + 1;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (digitsFrom(at) > 0) {
            i = at;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    const std::string copy(text);
    errno = 0;
    T value{};
    if constexpr (std::is_same_v<T, float>) {
        value = std::strtof(copy.c_str(), nullptr);
    } else if constexpr (std::is_same_v<T, double>) {
        value = std::strtod(copy.c_str(), nullptr);
    } else {
        value = std::strtold(copy.c_str(), nullptr);
    }
    if (std::isinf(value) || (value == T(0) && nonzero)) {
        return std::nullopt;
    }
    return value;
}

inline std::optional<float> Parse(std::string_view text) {
    return ParseAs<float>(text);
}

} // namespace FloatText
