// platform/core/Vector3.h — three floats: positions, directions, scales and Euler angles.
#pragma once
#include <cmath>

// Does by-value arithmetic on three floats, with fixed directions where up is +y and forward is
// +z. Lengths, distances and normalising all rest on SqrMagnitude, and the compound operators rest
// on the plain ones, so a change to either carries through.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // constants
    static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }

    // arithmetic
    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Dividing by zero gives infinities or NaN, which is why Normalized tests the length before it
    // divides.
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }

    // measures
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    static constexpr float Dot(const Vector3& a, const Vector3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    // Order matters: Cross(Right(), Up()) is (0, 0, 1), which is Forward(), and swapping the
    // arguments gives its negative.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }

    // The engine's normalising rule: lengths of 0.00001 or less give the zero vector.
    Vector3 Normalized() const {
        const float length = Magnitude();
        // The test is written as "greater than", so a NaN length also falls through to the zero
        // vector.
        return length > 1e-5f ? *this / length : Zero();
    }

    // Exact comparison; Approximately() is the engine's equality for positions.
    constexpr bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3& o) const { return !(*this == o); }
    // Equal when the squared distance is below 9.9999994e-11.
    static constexpr bool Approximately(const Vector3& a, const Vector3& b) {
        // Comparing squares avoids the root; the limit is a distance of about 0.00001. Points
        // 0.000005 apart give 2.5e-11 and are equal, while 0.00002 apart gives 4e-10 and they are
        // not.
        return (a - b).SqrMagnitude() < 9.9999994e-11f;
    }
};

constexpr Vector3 operator*(float s, const Vector3& v) {
    return v * s;
}
