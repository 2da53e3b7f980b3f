// platform/core/Bounds.h — an axis-aligned box given by its centre and size.
#pragma once
#include "platform/core/Matrix4.h"
#include "platform/core/Vector3.h"

struct Bounds {
    Vector3 center;
    Vector3 size;

    Vector3 Extents() const { return size * 0.5f; }
    Vector3 Min() const { return center - Extents(); }
    Vector3 Max() const { return center + Extents(); }
    // The axis-aligned box around this box carried through a transform.
    Bounds Transformed(const Matrix4& m) const;
};
