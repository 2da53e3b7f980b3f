// tests/platform/FloatTextTest.cpp — float text that is the same on every target: the shortest
// text that reads back, written as std::to_chars writes it, and the strict reader.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/FloatText.h"

namespace {

float FromBits(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(FloatTextTest, WritesTheShortestTextInTheShorterForm) {
    struct Case {
        float value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {1e-7f, "1e-07"},
        {1.5e-7f, "1.5e-07"},
        {0.0001f, "1e-04"},
        {0.001f, "0.001"}, // as long as "1e-03": the plain form wins a tie
        {123456.0f, "123456"},
        {1e10f, "1e+10"},
        // a whole number keeps every digit it has, as %f writes it
        {134217728.0f, "134217728"},
        {16777216.0f, "16777216"},
        {3.4028235e38f, "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::min(), "1.1754944e-38"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatText::Shortest(c.value), c.text);
    }
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// Where the standard library has float to_chars, both write the same bytes, across every
// exponent, at and next to the powers of two (where the readable interval is lopsided) and on
// ordinary decimal fractions.
TEST(FloatTextTest, MatchesToCharsWhereTheLibraryHasIt) {
    std::vector<float> values;
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
        for (const std::uint32_t mantissa : {0u, 1u, 2u, 0x7fffffu, 0x400000u, 0x123457u}) {
            values.push_back(FromBits(exponent << 23 | mantissa));
        }
    }
    std::uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 200000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        values.push_back(FromBits(static_cast<std::uint32_t>(state) & 0x7f7fffffu));
        values.push_back(static_cast<float>(state % 1000000) / static_cast<float>(1 + (state >> 40) % 1000));
    }
    int mismatches = 0;
    for (const float value : values) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        const std::string expected(buffer, result.ptr);
        if (FloatText::Shortest(value) != expected && ++mismatches <= 5) {
            ADD_FAILURE() << expected << " written as " << FloatText::Shortest(value);
        }
    }
    EXPECT_EQ(mismatches, 0);
}
#endif

TEST(FloatTextTest, ReadsBackWhatItWrites) {
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 0x1357u) {
        const float value = FromBits(bits);
        const std::optional<float> read = FloatText::Parse(FloatText::Shortest(value));
        ASSERT_TRUE(read) << FloatText::Shortest(value);
        ASSERT_EQ(*read, value) << FloatText::Shortest(value);
    }
}

TEST(FloatTextTest, ReadsOnlyPlainDecimalNumbersWithinTheFloatRange) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    const std::vector<Case> cases = {
        {"1.", 1.0f},
        {"-.5", -0.5f},
        {"00.10", 0.1f},
        {"1.5e-3", 0.0015f},
        {"2E+2", 200.0f},
        {"-0.0", -0.0f},
        {"1.4e-45", std::numeric_limits<float>::denorm_min()},
        {"3.4028235e38", 3.4028235e38f},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1e", std::nullopt}, // an exponent without digits is left over
        {"1e+", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x1p3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e39", std::nullopt},  // too large for a float
        {"1e-50", std::nullopt}, // too small to be anything but 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<float> read = FloatText::Parse(c.text);
        ASSERT_EQ(read.has_value(), c.value.has_value());
        if (read) {
            EXPECT_EQ(*read, *c.value);
            EXPECT_EQ(std::signbit(*read), std::signbit(*c.value));
        }
    }
}

} // namespace
