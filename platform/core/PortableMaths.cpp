// platform/core/PortableMaths.cpp — sin, cos, atan2, pow and friends from +, -, *, / and sqrt
// alone, so every target computes them to the same bits (see the header).
#include "platform/core/PortableMaths.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// pi/2 in three parts: the first two hold 33 bits each, so k * part is exact for |k| < 2^20 and
// the reduction below loses nothing for arguments up to about 800000.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoOverPi = 6.36619772367581343076e-01;
constexpr double kExactReductionLimit = 823549.0; // 2^19 * pi/2
// ln 2 in two parts, the first with its low bits clear so that k * part is exact.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kLn2 = 0.69314718055994530942;

constexpr double InverseFactorial(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) {
        f *= i;
    }
    return 1.0 / f;
}

// sin and cos of |r| <= pi/4 (a little beyond is fine): Taylor series to below 1e-19.
double SinKernel(double r) {
    const double r2 = r * r;
    double sum = InverseFactorial(17);
    for (int n = 15; n >= 3; n -= 2) {
        sum = (n % 4 == 3 ? -1.0 : 1.0) * InverseFactorial(n) + r2 * sum;
    }
    return r + r * r2 * sum;
}

double CosKernel(double r) {
    const double r2 = r * r;
    double sum = -InverseFactorial(18);
    for (int n = 16; n >= 2; n -= 2) {
        sum = (n % 4 == 2 ? -1.0 : 1.0) * InverseFactorial(n) + r2 * sum;
    }
    return 1.0 + r2 * sum;
}

// x = k * pi/2 + r with |r| <= about pi/4; returns r and the quadrant k mod 4.
double ReduceQuarterTurns(double x, int& quadrant) {
    if (std::fabs(x) < kExactReductionLimit) {
        const double k = std::nearbyint(x * kTwoOverPi);
        quadrant = static_cast<int>(static_cast<std::int64_t>(k) & 3);
        return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    }
    // Beyond that the turns are counted on a double 2*pi: no longer exact, still the same
    // everywhere, and no game angle comes near it.
    const double turns = std::fmod(x, 2.0 * kPi);
    const double k = std::nearbyint(turns * kTwoOverPi);
    quadrant = static_cast<int>(static_cast<std::int64_t>(k) & 3);
    return turns - k * kHalfPi;
}

// sin(x + turns * pi/2): x reduced to within a quarter turn of 0, then the kernel of its quadrant.
double SinInQuarterTurns(double x, int turns) {
    if (!std::isfinite(x)) {
        return kNaN;
    }
    int quadrant = 0;
    const double r = ReduceQuarterTurns(x, quadrant);
    switch ((quadrant + turns) & 3) {
    case 0:
        return SinKernel(r);
    case 1:
        return CosKernel(r);
    case 2:
        return -SinKernel(r);
    default:
        return -CosKernel(r);
    }
}

// atan of 0 <= t <= 1: three halvings, atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))), bring t below
// 0.1, where the series is short.
double AtanUnit(double t) {
    for (int i = 0; i < 3; ++i) {
        t = t / (1.0 + std::sqrt(1.0 + t * t));
    }
    const double t2 = t * t;
    double sum = 0.0;
    for (int n = 19; n >= 3; n -= 2) {
        sum = (n % 4 == 3 ? -1.0 : 1.0) / n + t2 * sum;
    }
    return 8.0 * (t + t * t2 * sum);
}

// atan(a / b) for a, b >= 0, not both 0, without forming a quotient above 1.
double AtanRatio(double a, double b) {
    if (a > b) {
        return kHalfPi - AtanUnit(b / a);
    }
    return AtanUnit(a / b);
}

// std::bit_cast is missing from the browser build's libc++ 13; the builtin under it is not.
constexpr std::uint32_t FloatBits(float f) {
    return __builtin_bit_cast(std::uint32_t, f);
}

bool IsOddInteger(double y) {
    return std::trunc(y) == y && std::fabs(y) < 9007199254740992.0 && std::fmod(y, 2.0) != 0.0;
}

bool IsInteger(double y) {
    return std::trunc(y) == y;
}
} // namespace

namespace PortableMaths {

double Sin(double x) {
    return SinInQuarterTurns(x, 0);
}

// cos x is sin(x + pi/2): the same reduction, one quadrant on.
double Cos(double x) {
    return SinInQuarterTurns(x, 1);
}

double Atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) {
        return kNaN;
    }
    const bool negativeX = std::signbit(x);
    double angle = 0.0;
    if (y == 0.0) {
        angle = negativeX ? kPi : 0.0;
    } else if (x == 0.0) {
        angle = kHalfPi;
    } else if (std::isinf(y)) {
        angle = std::isinf(x) ? (negativeX ? 3.0 * kPi / 4.0 : kPi / 4.0) : kHalfPi;
    } else if (std::isinf(x)) {
        angle = negativeX ? kPi : 0.0;
    } else {
        angle = AtanRatio(std::fabs(y), std::fabs(x));
        if (negativeX) {
            angle = kPi - angle;
        }
    }
    return std::signbit(y) ? -angle : angle;
}

double Exp(double x) {
    if (std::isnan(x)) {
        return x;
    }
    if (x > 709.8) {
        return kInfinity;
    }
    if (x < -745.2) {
        return 0.0;
    }
    // x = k ln 2 + r with |r| <= ln2 / 2; e^r by its series, then scaled by 2^k
    const double k = std::nearbyint(x / kLn2);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    double sum = InverseFactorial(16);
    for (int n = 15; n >= 1; --n) {
        sum = InverseFactorial(n) + r * sum;
    }
    return std::ldexp(1.0 + r * sum, static_cast<int>(k));
}

double Log(double x) {
    if (std::isnan(x) || x < 0.0) {
        return kNaN;
    }
    if (x == 0.0) {
        return -kInfinity;
    }
    if (std::isinf(x)) {
        return x;
    }
    // x = m 2^e with sqrt(1/2) <= m < sqrt(2); log m = 2 atanh(s), s = (m - 1) / (m + 1)
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double sum = 0.0;
    for (int n = 27; n >= 3; n -= 2) {
        sum = 1.0 / n + s2 * sum;
    }
    const double logM = 2.0 * (s + s * s2 * sum);
    return (e * kLn2Hi + logM) + e * kLn2Lo;
}

double Pow(double x, double y) {
    if (y == 0.0 || x == 1.0) {
        return 1.0;
    }
    if (std::isnan(x) || std::isnan(y)) {
        return kNaN;
    }
    const bool oddY = IsOddInteger(y);
    if (x == 0.0) {
        const double magnitude = y < 0.0 ? kInfinity : 0.0;
        return oddY ? std::copysign(magnitude, x) : magnitude;
    }
    if (std::isinf(y)) {
        const double ax = std::fabs(x);
        if (ax == 1.0) {
            return 1.0;
        }
        return (ax < 1.0) == (y < 0.0) ? kInfinity : 0.0;
    }
    if (std::isinf(x)) {
        const double magnitude = y > 0.0 ? kInfinity : 0.0;
        return x < 0.0 && oddY ? -magnitude : magnitude;
    }
    if (x < 0.0 && !IsInteger(y)) {
        return kNaN;
    }
    const double magnitude = Exp(y * Log(std::fabs(x)));
    return x < 0.0 && oddY ? -magnitude : magnitude;
}

} // namespace PortableMaths

// --- the C library's float functions, defined here for every caller in the program ---

extern "C" {

float sinf(float x) {
    return static_cast<float>(PortableMaths::Sin(x));
}

float cosf(float x) {
    return static_cast<float>(PortableMaths::Cos(x));
}

// Compilers merge sinf and cosf of one argument into this; it must answer exactly as they do.
void sincosf(float x, float* sine, float* cosine) {
    *sine = sinf(x);
    *cosine = cosf(x);
}

float tanf(float x) {
    if (!std::isfinite(x)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    int quadrant = 0;
    const double r = ReduceQuarterTurns(x, quadrant);
    const double s = SinKernel(r);
    const double c = CosKernel(r);
    return static_cast<float>(quadrant % 2 == 0 ? s / c : -c / s);
}

float atan2f(float y, float x) {
    return static_cast<float>(PortableMaths::Atan2(y, x));
}

float atanf(float x) {
    if (std::isnan(x)) {
        return x;
    }
    return static_cast<float>(PortableMaths::Atan2(x, 1.0));
}

// asin and acos through atan2 of the two legs; (1 - x)(1 + x) keeps its bits near |x| = 1.
float asinf(float x) {
    if (!(std::fabs(x) <= 1.0f)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const double d = x;
    return static_cast<float>(PortableMaths::Atan2(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float acosf(float x) {
    if (!(std::fabs(x) <= 1.0f)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const double d = x;
    return static_cast<float>(PortableMaths::Atan2(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

float powf(float x, float y) {
    // Bullet damps every body every step with the same powers (a body's linear and angular
    // damping, in turn): the last two answers are kept, bit for bit what computing them again
    // would give.
    struct Power {
        std::uint64_t arguments;
        float power;
    };
    constexpr std::uint64_t kOneToTheZero = std::uint64_t{FloatBits(1.0f)} << 32;
    thread_local Power kept[2] = {{kOneToTheZero, 1.0f}, {kOneToTheZero, 1.0f}};
    thread_local int older = 0;
    const std::uint64_t arguments = (std::uint64_t{FloatBits(x)} << 32) | FloatBits(y);
    for (const Power& p : kept) {
        if (p.arguments == arguments) {
            return p.power;
        }
    }
    Power& slot = kept[older];
    older ^= 1;
    slot = {arguments, static_cast<float>(PortableMaths::Pow(x, y))};
    return slot.power;
}

float hypotf(float x, float y) {
    if (std::isinf(x) || std::isinf(y)) {
        return std::numeric_limits<float>::infinity();
    }
    const double dx = x;
    const double dy = y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

} // extern "C"
