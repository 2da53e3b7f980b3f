// platform/Camera.cpp
#include "platform/Camera.h"

#include <cmath>

#include "platform/Engine.h"

// Builds view and projection matrices from the camera's transform and lens settings, and uses
// their product to go between screen pixels and world space and to cull boxes. The view matrix
// applies first, then the projection. Screen size is read afresh on each call, so a resize counts
// at once; the aspect falls back to 16:9 while the height is zero.
float Camera::Aspect() const {
    const Vector2 size = const_cast<Camera*>(this)->GetEngine().GetInput().ScreenSize();
    return size.y > 0 ? size.x / size.y : 16.0f / 9.0f;
}

Matrix4 Camera::WorldToCameraMatrix() const {
    // Our cameras look along their own +Z; camera space looks along -Z, so flip z.
    Matrix4 flip;
    flip.At(2, 2) = -1.0f;
    const Transform& t = GetTransform();
    // Unit scale keeps a scaled camera object from stretching the view.
    return flip * Matrix4::TRS(t.Position(), t.Rotation(), Vector3::One()).Inverse();
}

Matrix4 Camera::ProjectionMatrix() const {
    return Matrix4::Perspective(fieldOfView, Aspect(), nearClipPlane, farClipPlane);
}

Ray Camera::ScreenPointToRay(Vector2 screenPoint) const {
    const Vector2 size = const_cast<Camera*>(this)->GetEngine().GetInput().ScreenSize();
    // Pixels map to -1..1: on a screen 800 wide, x = 600 gives 0.5. Screen y runs downwards, so
    // its sign is turned and y = 0 gives 1.
    const float ndcX = 2.0f * screenPoint.x / size.x - 1.0f;
    const float ndcY = 1.0f - 2.0f * screenPoint.y / size.y;
    const Matrix4 inverse = (ProjectionMatrix() * WorldToCameraMatrix()).Inverse();
    const Vector3 farPoint = inverse.MultiplyPoint({ndcX, ndcY, 1.0f});
    const Vector3 origin = GetTransform().Position();
    return {origin, (farPoint - origin).Normalized()};
}

std::optional<Vector2> Camera::WorldToScreenPoint(const Vector3& world) const {
    float clip[4];
    (ProjectionMatrix() * WorldToCameraMatrix()).Multiply4(world, clip);
    // A w of zero or less means the point is level with the camera or behind it; dividing would
    // mirror it onto the screen.
    if (clip[3] <= 0.0f) {
        return std::nullopt;
    }
    const Vector2 size = const_cast<Camera*>(this)->GetEngine().GetInput().ScreenSize();
    const float ndcX = clip[0] / clip[3];
    const float ndcY = clip[1] / clip[3];
    return Vector2((ndcX + 1.0f) * 0.5f * size.x, (1.0f - ndcY) * 0.5f * size.y);
}

bool Camera::PassesCulling(const Bounds& b) const {
    return PassesCulling(CullingMatrix(), b);
}

bool Camera::PassesCulling(const Matrix4& m, const Bounds& b) {
    // Clip-space test of the box's eight corners against each plane: culled only when every
    // corner lies outside the same plane.
    const Vector3 lo = b.Min();
    const Vector3 hi = b.Max();
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 takes hi.x, lo.y, hi.z.
        const Vector3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        float c[4];
        m.Multiply4(corner, c);
        // Comparing with w instead of dividing by it keeps corners behind the camera valid.
        outside[0] += c[0] < -c[3];
        outside[1] += c[0] > c[3];
        outside[2] += c[1] < -c[3];
        outside[3] += c[1] > c[3];
        outside[4] += c[2] < -c[3];
        outside[5] += c[2] > c[3];
    }
    for (const int count : outside) {
        if (count == 8) {
            return false;
        }
    }
    return true;
}

void Camera::Fields(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClipPlane", nearClipPlane);
    v.Field("farClipPlane", farClipPlane);
    v.Field("backgroundColor", backgroundColor);
}
