// tests/platform/PortableMathsTest.cpp — the program's own float maths functions: correctly
// rounded on ordinary arguments, and the C library's answers at the special ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/PortableMaths.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Same value, or both NaN; zeros must agree in sign.
bool SameFloat(float a, float b) {
    // NaN compares unequal even to itself, so it is settled before the == below. Any two NaNs
    // count as the same, whatever their sign or payload.
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    // 0.0f == -0.0f is true, so only the sign bit tells the two zeros apart.
    return a == b && std::signbit(a) == std::signbit(b);
}

// A float function beside its long double reference, with the range its arguments are drawn from.
// The range has to stay where the function is defined, such as -1 to 1 for asin.
struct Unary {
    const char* name;
    std::function<float(float)> ours;
    std::function<long double(long double)> exact;
    float low;
    float high;
};

// Both arguments are drawn from the same range, low to high.
struct Binary {
    const char* name;
    std::function<float(float, float)> ours;
    std::function<long double(long double, long double)> exact;
    float low;
    float high;
};

// Advances the caller's state by one linear congruential step modulo 2^64, then makes its top 53
// bits a fraction from 0 up to but not including 1. From state 1 the fraction is about 0.423,
// which for -200 to 200 gives about -30.7. The final rounding to float may still land on `high`
// itself.
float Spread(std::uint64_t& state, float low, float high) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
    return static_cast<float>(low + (double(high) - double(low)) * unit);
}

// The long double result rounded to float is the correctly rounded answer but for ties closer
// than long double can tell, which a few hundred thousand random arguments never meet.
TEST(PortableMathsTest, FloatFunctionsAreCorrectlyRounded) {
    // The float parameter picks the float overload of std::sin and its like, while sinl and the
    // others work in long double.
    const std::vector<Unary> unaries = {
        {"sinf", [](float x) { return std::sin(x); }, [](long double x) { return sinl(x); }, -200.0f, 200.0f},
        {"cosf", [](float x) { return std::cos(x); }, [](long double x) { return cosl(x); }, -200.0f, 200.0f},
        {"tanf", [](float x) { return std::tan(x); }, [](long double x) { return tanl(x); }, -3.0f, 3.0f},
        {"asinf", [](float x) { return std::asin(x); }, [](long double x) { return asinl(x); }, -1.0f, 1.0f},
        {"acosf", [](float x) { return std::acos(x); }, [](long double x) { return acosl(x); }, -1.0f, 1.0f},
        {"atanf", [](float x) { return std::atan(x); }, [](long double x) { return atanl(x); }, -50.0f,
         50.0f},
    };
    // powf takes the absolute value of its base on both sides, as a negative base with a
    // fractional exponent would only give NaN.
    const std::vector<Binary> binaries = {
        {"atan2f", [](float y, float x) { return std::atan2(y, x); },
         [](long double y, long double x) { return atan2l(y, x); }, -30.0f, 30.0f},
        {"powf", [](float x, float y) { return std::pow(std::fabs(x), y); },
         [](long double x, long double y) { return powl(fabsl(x), y); }, -8.0f, 8.0f},
        {"hypotf", [](float x, float y) { return std::hypot(x, y); },
         [](long double x, long double y) { return hypotl(x, y); }, -1e3f, 1e3f},
    };
    for (const Unary& f : unaries) {
        SCOPED_TRACE(f.name);
        // A fixed seed, set anew for each function, makes a failure repeatable and independent of
        // the functions tested before it.
        std::uint64_t state = 1;
        int wrong = 0;
        for (int i = 0; i < 100000; ++i) {
            const float x = Spread(state, f.low, f.high);
            // Widening x to long double is exact, so the reference is rounded to float just once,
            // here.
            const float expected = static_cast<float>(f.exact(x));
            // The count goes up only on a mismatch, since && skips the rest otherwise. One
            // mismatch already fails the test; the limit of 3 just keeps the log short.
            if (!SameFloat(f.ours(x), expected) && ++wrong <= 3) {
                ADD_FAILURE() << f.name << "(" << x << ") = " << f.ours(x) << ", not " << expected;
            }
        }
    }
    for (const Binary& f : binaries) {
        SCOPED_TRACE(f.name);
        std::uint64_t state = 2;
        int wrong = 0;
        for (int i = 0; i < 100000; ++i) {
            // Drawn in two statements because the order in which function arguments are evaluated
            // is not fixed, and a swap would change the pairs tested.
            const float a = Spread(state, f.low, f.high);
            const float b = Spread(state, f.low, f.high);
            const float expected = static_cast<float>(f.exact(a, b));
            if (!SameFloat(f.ours(a, b), expected) && ++wrong <= 3) {
                ADD_FAILURE() << f.name << "(" << a << ", " << b << ") = " << f.ours(a, b) << ", not "
                              << expected;
            }
        }
    }
}

TEST(PortableMathsTest, SpecialArgumentsGiveTheCLibrarysAnswers) {
    // Both constants have more digits than a float holds and are rounded to the nearest one.
    // Dividing by 4 in the table changes only the exponent, so it adds no rounding error.
    const float pi = 3.14159265358979f;
    const float halfPi = 1.57079632679490f;
    struct Case {
        std::string call;
        float got;
        float expected;
    };
    // For a negative base or -0, an odd whole exponent keeps the sign and an even one drops it:
    // pow(-0, -3) is -inf but pow(-0, -2) is inf. 10^39 is past the largest float, about 3.4e38,
    // and 10^-46 is under half the smallest, about 1.4e-45, so they become inf and 0.
    const std::vector<Case> cases = {
        {"sin(-0)", std::sin(-0.0f), -0.0f},
        {"sin(inf)", std::sin(kInf), kNaN},
        {"cos(nan)", std::cos(kNaN), kNaN},
        {"tan(-0)", std::tan(-0.0f), -0.0f},
        {"asin(1)", std::asin(1.0f), halfPi},
        {"asin(-0)", std::asin(-0.0f), -0.0f},
        {"asin(1.5)", std::asin(1.5f), kNaN},
        {"acos(1)", std::acos(1.0f), 0.0f},
        {"acos(-1)", std::acos(-1.0f), pi},
        {"atan(-inf)", std::atan(-kInf), -halfPi},
        {"atan2(0, -0)", std::atan2(0.0f, -0.0f), pi},
        {"atan2(-0, -0)", std::atan2(-0.0f, -0.0f), -pi},
        {"atan2(-0, 0)", std::atan2(-0.0f, 0.0f), -0.0f},
        {"atan2(1, 0)", std::atan2(1.0f, 0.0f), halfPi},
        {"atan2(-inf, inf)", std::atan2(-kInf, kInf), -pi / 4},
        {"atan2(inf, -inf)", std::atan2(kInf, -kInf), 3 * pi / 4},
        {"atan2(1, -inf)", std::atan2(1.0f, -kInf), pi},
        {"atan2(nan, 1)", std::atan2(kNaN, 1.0f), kNaN},
        {"pow(nan, 0)", std::pow(kNaN, 0.0f), 1.0f},
        {"pow(1, nan)", std::pow(1.0f, kNaN), 1.0f},
        {"pow(2, 10)", std::pow(2.0f, 10.0f), 1024.0f},
        {"pow(-2, 3)", std::pow(-2.0f, 3.0f), -8.0f},
        {"pow(-2, 0.5)", std::pow(-2.0f, 0.5f), kNaN},
        {"pow(-0, -3)", std::pow(-0.0f, -3.0f), -kInf},
        {"pow(-0, -2)", std::pow(-0.0f, -2.0f), kInf},
        {"pow(-0, 3)", std::pow(-0.0f, 3.0f), -0.0f},
        {"pow(-1, inf)", std::pow(-1.0f, kInf), 1.0f},
        {"pow(0.5, -inf)", std::pow(0.5f, -kInf), kInf},
        {"pow(2, -inf)", std::pow(2.0f, -kInf), 0.0f},
        {"pow(-inf, -3)", std::pow(-kInf, -3.0f), -0.0f},
        {"pow(-inf, 3)", std::pow(-kInf, 3.0f), -kInf},
        {"pow(-inf, 2)", std::pow(-kInf, 2.0f), kInf},
        {"pow(inf, -1)", std::pow(kInf, -1.0f), 0.0f},
        {"pow(10, 39)", std::pow(10.0f, 39.0f), kInf},
        {"pow(10, -46)", std::pow(10.0f, -46.0f), 0.0f},
        {"hypot(nan, inf)", std::hypot(kNaN, kInf), kInf},
        {"hypot(3, 4)", std::hypot(3.0f, 4.0f), 5.0f},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameFloat(c.got, c.expected)) << c.call << " = " << c.got << ", not " << c.expected;
    }
}

// Only arithmetic goes into them, so they also answer the same far from the game's ranges.
TEST(PortableMathsTest, DoubleFunctionsAgreeWithTheLibraryToTheLastFewBits) {
    std::uint64_t state = 3;
    for (int i = 0; i < 20000; ++i) {
        // Within 700 of zero exp(x) stays finite in double, which overflows just above 709. y
        // stays above zero so that its logarithm and its powers are defined.
        const double x = Spread(state, -700.0f, 700.0f);
        const double y = Spread(state, 0.001f, 60.0f);
        // Sine and cosine never exceed 1 in size, so a fixed tolerance fits. The functions below
        // vary widely, exp(700) being about 1e304, so theirs grows with the result; Atan2 and Log
        // add a tiny floor for results near 0.
        EXPECT_NEAR(PortableMaths::Sin(x), std::sin(x), 1e-15);
        EXPECT_NEAR(PortableMaths::Cos(x), std::cos(x), 1e-15);
        EXPECT_NEAR(PortableMaths::Atan2(x, y), std::atan2(x, y),
                    2e-15 * std::fabs(std::atan2(x, y)) + 1e-300);
        EXPECT_NEAR(PortableMaths::Exp(x), std::exp(x), 1e-14 * std::exp(x));
        EXPECT_NEAR(PortableMaths::Log(y), std::log(y), 1e-15 * std::fabs(std::log(y)) + 1e-16);
        EXPECT_NEAR(PortableMaths::Pow(y, x / 100.0), std::pow(y, x / 100.0), 1e-13 * std::pow(y, x / 100.0));
    }
}

TEST(PortableMathsTest, PowersAskedInTurnEachGiveTheirOwnAnswer) {
    // as Bullet asks them, one body's linear and angular damping after another, and a third now
    // and then; the answers kept must never stand in for another's
    const float bases[] = {0.999f, 0.95f, 0.5f, 1.0f, 0.999f};
    const float exponent = 0.02f;
    // Later rounds ask again for powers already answered, with others in between, so an answer
    // that was kept under the wrong arguments would show.
    for (int round = 0; round < 3; ++round) {
        for (const float base : bases) {
            const float expected = static_cast<float>(PortableMaths::Pow(base, exponent));
            EXPECT_TRUE(SameFloat(powf(base, exponent), expected)) << base;
            // 0.999 to the power 0.02 and 0.02 to the power 0.999 use the same two numbers, so a
            // kept answer has to be matched by their order too.
            EXPECT_TRUE(SameFloat(powf(exponent, base), static_cast<float>(PortableMaths::Pow(exponent, base))))
                << "arguments swapped: " << base;
        }
    }
    EXPECT_TRUE(SameFloat(powf(1.0f, 0.0f), 1.0f));
    // A NaN base equals no earlier argument, not even another NaN, and must give NaN rather than
    // the answer to the call before.
    EXPECT_TRUE(std::isnan(powf(kNaN, 0.5f)));
}
} // namespace
