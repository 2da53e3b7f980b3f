// platform/core/Matrix4.cpp
#include "platform/core/Matrix4.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
} // namespace

// Starts from the identity that a new Matrix4 holds, so only the last column needs setting.
Matrix4 Matrix4::Translate(const Vector3& t) {
    Matrix4 r;
    r.At(0, 3) = t.x;
    r.At(1, 3) = t.y;
    r.At(2, 3) = t.z;
    return r;
}

// The first three columns are the scaled axes turned by q, so a point is scaled, then rotated,
// then moved. q must have unit length: the rotation does not normalise it, and any other length
// would distort the axes.
Matrix4 Matrix4::TRS(const Vector3& t, const Quaternion& q, const Vector3& s) {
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

// The view looks down -Z, and depth lands in [-1, 1] after the divide. With near 1 and far 3 the
// depth row is -2 and -3: z = -1 gives -1 / 1 = -1, z = -3 gives 3 / 3 = 1.
Matrix4 Matrix4::Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    const float f = 1.0f / std::tan(fovYDegrees * kDegToRad * 0.5f);
    Matrix4 r;
    r.At(0, 0) = f / aspect;
    r.At(1, 1) = f;
    r.At(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    r.At(2, 3) = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    // Makes w equal to -z, which is what shrinks distant points in the divide; the identity's 1 in
    // the corner has to be cleared as well.
    r.At(3, 2) = -1.0f;
    r.At(3, 3) = 0.0f;
    return r;
}

// Maps the box onto [-1, 1] on each axis and leaves w at 1. With left 0 and right 10, x is scaled
// by 0.2 and shifted by -1, so 10 becomes 1. Opposite planes must differ, since their distance is
// a divisor.
Matrix4 Matrix4::Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
    Matrix4 r;
    r.At(0, 0) = 2.0f / (right - left);
    r.At(1, 1) = 2.0f / (top - bottom);
    r.At(2, 2) = -2.0f / (farPlane - nearPlane);
    r.At(0, 3) = -(right + left) / (right - left);
    r.At(1, 3) = -(top + bottom) / (top - bottom);
    r.At(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return r;
}

// The product applies o first and this matrix second.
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
        out[row] = At(row, 0) * p.x + At(row, 1) * p.y + At(row, 2) * p.z + At(row, 3);
    }
}

Vector3 Matrix4::MultiplyPoint(const Vector3& p) const {
    float v[4];
    Multiply4(p, v);
    // A point with w = 0 has no finite image; its coordinates are returned undivided instead of as
    // infinities.
    const float w = v[3] != 0.0f ? v[3] : 1.0f;
    return {v[0] / w, v[1] / w, v[2] / w};
}

// Ignores the bottom row, so it agrees with MultiplyPoint only where that row is 0, 0, 0, 1, as in
// TRS, Translate and Ortho, but not Perspective.
Vector3 Matrix4::MultiplyPoint3x4(const Vector3& p) const {
    return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
            At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
            At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

// Row steps that turn the left half into the identity turn the right half into the inverse. A
// singular matrix yields the identity, which the caller cannot tell from a real result.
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
        // Rows above are already reduced, so only this row and those below may supply the pivot.
        // The largest one keeps rounding errors small.
        for (int row = column + 1; row < 4; ++row) {
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) {
                pivot = row;
            }
        }
        if (a[pivot][column] == 0.0) {
            return Identity();
        }
        std::swap(a[pivot], a[column]);
        const double scale = 1.0 / a[column][column];
        for (double& value : a[column]) {
            value *= scale;
        }
        for (int row = 0; row < 4; ++row) {
            if (row != column) {
                // Read before the loop, because the loop overwrites this very entry with 0 when k
                // reaches column.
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
