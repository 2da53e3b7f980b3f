// platform/core/Quaternion.cpp — rotations: axis-angle, Z-X-Y Euler angles, look rotations.
#include "platform/core/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

float WrapDegrees(float degrees) {
    // fmod keeps the sign of its argument: -90 stays -90 here and becomes 270 below.
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    // A tiny negative such as -0.000001 rounds to exactly 360 when 360 is added, which would break
    // the half-open range.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}
} // namespace

// Uses half the angle because rotating a vector applies the quaternion twice. For 90 degrees about
// Y, the sine and cosine of 45 degrees give (0, 0.707, 0, 0.707).
Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    const Vector3 n = axis.Normalized();
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

// The rightmost factor acts on a vector first, so the order of this product is the rotation order.
Quaternion Quaternion::Euler(const Vector3& degrees) {
    return AngleAxis(degrees.y, Vector3::Up()) * AngleAxis(degrees.x, Vector3::Right()) *
           AngleAxis(degrees.z, Vector3::Forward());
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f) {
        return Identity();
    }
    Vector3 r = Vector3::Cross(up, f).Normalized();
    // The helper axis is X unless forward itself lies mostly along X, so the second cross product
    // cannot vanish too.
    if (r.SqrMagnitude() == 0.0f) {
        // forward is parallel to up: any right axis perpendicular to forward will do
        r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::Right() : Vector3::Forward(), f).Normalized();
        r = -r;
    }
    // Built from f and r rather than taken from up, which need not be perpendicular to forward.
    const Vector3 u = Vector3::Cross(f, r);
    // rotation matrix with columns r, u, f
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // The trace is 4w² - 1, so a positive one means w is large enough to divide by. Otherwise the
    // largest diagonal entry picks the largest of x, y and z, keeping s well away from zero. The
    // identity has trace 3, s = 4 and w = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quaternion Quaternion::Normalized() const {
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length == 0.0f) {
        return Identity();
    }
    return {x / length, y / length, z / length, w / length};
}

Vector3 Quaternion::EulerAngles() const {
    // Rotation matrix of q = Ry * Rx * Rz; element (1,2) is -sin(pitch).
    const float r12 = 2.0f * (y * z - w * x);
    // Rounding can push the sine slightly past 1, where asin would give NaN.
    const float pitch = std::asin(std::clamp(-r12, -1.0f, 1.0f));
    float yaw = 0.0f;
    float roll = 0.0f;
    // Within about 0.8 degrees of straight up or down, yaw and roll turn about nearly the same
    // axis and cannot be told apart. Roll then stays 0 and yaw takes the whole turn.
    if (std::fabs(r12) < 0.9999f) {
        yaw = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        roll = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        yaw = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    }
    return {WrapDegrees(pitch * kRadToDeg), WrapDegrees(yaw * kRadToDeg), WrapDegrees(roll * kRadToDeg)};
}
