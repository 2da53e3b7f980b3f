// platform/Math.cpp — the arithmetic behind Quaternion, Matrix4, Bounds and Color32.
#include <algorithm>
#include <cmath>

#include "platform/Bounds.h"
#include "platform/Color.h"
#include "platform/Matrix4.h"
#include "platform/Quaternion.h"

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

float WrapDegrees(float degrees) {
    // The remainder keeps the sign of its input, so -90 stays -90 here and becomes 270 below.
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    // A tiny negative such as -0.000001 plus 360 rounds to exactly 360 in float; returning 0 keeps
    // the result below 360.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}
} // namespace

Color32 Color32::FromColor(const Color& c) {
    const auto toByte = [](float v) {
        // Clamping happens before the narrowing, which would otherwise wrap: 1.2 gives 306 and
        // then 255, not 50. A value of 0.5 gives 127.5, rounded to 128.
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
    };
    return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    const Vector3 n = axis.Normalized();
    // A quaternion holds half the angle: 90 degrees about y gives (0, 0.707, 0, 0.707).
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(const Vector3& degrees) {
    // The rightmost factor acts first, so a vector is turned about z, then x, then y. EulerAngles
    // relies on this same order.
    return AngleAxis(degrees.y, Vector3::Up()) * AngleAxis(degrees.x, Vector3::Right()) *
           AngleAxis(degrees.z, Vector3::Forward());
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f) {
        return Identity();
    }
    Vector3 r = Vector3::Cross(up, f).Normalized();
    // The helper axis is chosen by f.x so that it can't be parallel to f too, which would make
    // this cross product zero as well. Looking straight up, f = (0, 1, 0), takes Right and ends
    // with r = (0, 0, -1).
    if (r.SqrMagnitude() == 0.0f) {
        // forward is parallel to up: any right axis perpendicular to forward will do
        r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::Right() : Vector3::Forward(), f).Normalized();
        r = -r;
    }
    const Vector3 u = Vector3::Cross(f, r);
    // rotation matrix with columns r, u, f
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch solves first for a component that is large enough to divide by; s is four times
    // that component. No rotation has trace 3, so s = 4 and w = 1. A half turn about y has trace
    // -1 and m11 = 1 as the largest diagonal entry, so s = 4 and y = 1, where dividing by w would
    // divide by zero.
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

Quaternion Quaternion::operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(const Vector3& v) const {
    const Vector3 u(x, y, z);
    // This is q * v * conjugate(q) multiplied out, which saves two full quaternion products. It
    // holds for unit quaternions only; another length would distort the vector.
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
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
    // Rounding can push the value just past 1, where asin would return NaN.
    const float pitch = std::asin(std::clamp(-r12, -1.0f, 1.0f));
    float yaw = 0.0f;
    float roll = 0.0f;
    // Near a pitch of 90 degrees either way, from about 89.2, yaw and roll turn about the same
    // axis and can't be told apart. Roll then stays 0 and yaw carries the whole turn.
    if (std::fabs(r12) < 0.9999f) {
        yaw = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        roll = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        yaw = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    }
    return {WrapDegrees(pitch * kRadToDeg), WrapDegrees(yaw * kRadToDeg), WrapDegrees(roll * kRadToDeg)};
}

Matrix4 Matrix4::Translate(const Vector3& t) {
    Matrix4 r;
    r.At(0, 3) = t.x;
    r.At(1, 3) = t.y;
    r.At(2, 3) = t.z;
    return r;
}

Matrix4 Matrix4::TRS(const Vector3& t, const Quaternion& q, const Vector3& s) {
    // Each column is where a scaled local axis ends up, so points are scaled, then rotated, then
    // moved. Storage runs column by column, which puts the translation in m[12] to m[14].
    const Vector3 cx = q * Vector3(s.x, 0, 0);
    const Vector3 cy = q * Vector3(0, s.y, 0);
    const Vector3 cz = q * Vector3(0, 0, s.z);
    Matrix4 r;
    r.m[0] = cx.x, r.m[1] = cx.y, r.m[2] = cx.z, r.m[3] = 0;
    r.m[4] = cy.x, r.m[5] = cy.y, r.m[6] = cy.z, r.m[7] = 0;
    r.m[8] = cz.x, r.m[9] = cz.y, r.m[10] = cz.z, r.m[11] = 0;
    r.m[12] = t.x, r.m[13] = t.y, r.m[14] = t.z, r.m[15] = 1;
    return r;
}

Matrix4 Matrix4::Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    const float f = 1.0f / std::tan(fovYDegrees * kDegToRad * 0.5f);
    Matrix4 r;
    r.At(0, 0) = f / aspect;
    r.At(1, 1) = f;
    // Depth maps to -1 at the near plane and 1 at the far plane after the divide by w. With near 1
    // and far 3 the two entries are -2 and -3: z = -1 gives -1 over w = 1, and z = -3 gives 3 over
    // w = 3.
    r.At(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    r.At(2, 3) = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    // Makes w equal to -z, the distance in front of a camera looking along -Z. The corner entry
    // must be cleared as well, or w would be off by one.
    r.At(3, 2) = -1.0f;
    r.At(3, 3) = 0.0f;
    return r;
}

Matrix4 Matrix4::Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
    Matrix4 r;
    // Scale and offset together send left to -1 and right to 1: for 0 to 10 they are 0.2 and -1,
    // so x = 5 lands on 0. The bottom row is untouched, so w stays 1.
    r.At(0, 0) = 2.0f / (right - left);
    r.At(1, 1) = 2.0f / (top - bottom);
    r.At(2, 2) = -2.0f / (farPlane - nearPlane);
    r.At(0, 3) = -(right + left) / (right - left);
    r.At(1, 3) = -(top + bottom) / (top - bottom);
    r.At(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += At(row, k) * o.At(k, column);
            }
            r.At(row, column) = sum;
        }
    }
    return r;
}

void Matrix4::Multiply4(const Vector3& p, float out[4]) const {
    for (int row = 0; row < 4; ++row) {
        // The point's own w is taken as 1, and the result is left undivided because the camera
        // needs clip w for its tests.
        out[row] = At(row, 0) * p.x + At(row, 1) * p.y + At(row, 2) * p.z + At(row, 3);
    }
}

Vector3 Matrix4::MultiplyPoint(const Vector3& p) const {
    float v[4];
    Multiply4(p, v);
    // A zero w has no finite point, so the divide is skipped to avoid infinities.
    const float w = v[3] != 0.0f ? v[3] : 1.0f;
    return {v[0] / w, v[1] / w, v[2] / w};
}

Vector3 Matrix4::MultiplyPoint3x4(const Vector3& p) const {
    // The bottom row is ignored, so this suits matrices without perspective.
    return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
            At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
            At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

Vector3 Matrix4::MultiplyVector(const Vector3& v) const {
    // The translation column is left out, because a direction has no position.
    return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z,
            At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
            At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

// A matrix without an inverse gives the identity, with no other sign to the caller.
Matrix4 Matrix4::Inverse() const {
    // Gauss-Jordan elimination with partial pivoting, in double for accuracy.
    double a[4][8];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            a[row][column] = At(row, column);
            a[row][column + 4] = row == column ? 1.0 : 0.0;
        }
    }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            // Taking the largest entry as pivot limits rounding error and avoids a zero pivot
            // where another row can serve.
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) {
                pivot = row;
            }
        }
        if (a[pivot][column] == 0.0) {
            return Identity();
        }
        std::swap(a[pivot], a[column]);
        const double scale = 1.0 / a[column][column];
        // All eight entries are scaled, so the right half goes through the same steps and ends as
        // the inverse.
        for (double& value : a[column]) {
            value *= scale;
        }
        for (int row = 0; row < 4; ++row) {
            if (row != column) {
                const double factor = a[row][column];
                for (int k = 0; k < 8; ++k) {
                    a[row][k] -= factor * a[column][k];
                }
            }
        }
    }
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            r.At(row, column) = static_cast<float>(a[row][column + 4]);
        }
    }
    return r;
}

Bounds Bounds::Transformed(const Matrix4& m) const {
    const Vector3 c = m.MultiplyPoint3x4(center);
    const Vector3 e = Extents();
    Vector3 extent;
    for (int row = 0; row < 3; ++row) {
        // Absolute values add up the farthest reach of the corners along one world axis. A box
        // with extents of 1 turned 45 degrees about z reaches 0.707 + 0.707 = 1.414 in x. The
        // result encloses the turned box but can be larger than it.
        const float reach =
            std::fabs(m.At(row, 0)) * e.x + std::fabs(m.At(row, 1)) * e.y + std::fabs(m.At(row, 2)) * e.z;
        (row == 0 ? extent.x : row == 1 ? extent.y : extent.z) = reach;
    }
    return {c, extent * 2.0f};
}
