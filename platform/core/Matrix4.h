// platform/core/Matrix4.h — a column-major 4x4 matrix for transforms, cameras and culling volumes.
#pragma once
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // m[column * 4 + row]

    static Matrix4 Identity() { return {}; }
    static Matrix4 Translate(const Vector3& t);
    static Matrix4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
    static Matrix4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
    static Matrix4 Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane);

    float& At(int row, int column) { return m[column * 4 + row]; }
    float At(int row, int column) const { return m[column * 4 + row]; }

    Matrix4 operator*(const Matrix4& o) const;
    Vector3 MultiplyPoint(const Vector3& p) const; // with the perspective divide
    Vector3 MultiplyPoint3x4(const Vector3& p) const;
    // Multiplies (x, y, z, 1) and returns all four components.
    void Multiply4(const Vector3& p, float out[4]) const;
    Matrix4 Inverse() const;
};
