// platform/core/Bounds.cpp
#include "platform/core/Bounds.h"

#include <cmath>

// Carries the centre through the matrix and sums absolute entries times half-sizes: a 2 by 2
// square turned 45° about z reaches 0.707 + 0.707 = 1.414 along x and y.
Bounds Bounds::Transformed(const Matrix4& m) const {
    const Vector3 c = m.MultiplyPoint3x4(center);
    const Vector3 e = Extents();
    Vector3 extent;
    for (int row = 0; row < 3; ++row) {
        const float reach =
            std::fabs(m.At(row, 0)) * e.x + std::fabs(m.At(row, 1)) * e.y + std::fabs(m.At(row, 2)) * e.z;
        (row == 0 ? extent.x : row == 1 ? extent.y : extent.z) = reach;
    }
    return {c, extent * 2.0f};
}
