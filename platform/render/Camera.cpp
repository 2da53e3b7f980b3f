// platform/render/Camera.cpp
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/scene/Object.h"

// Makes the camera's matrices on demand and uses them for rays, screen points and culling. Current
// is the hub: it compares the lens, the aspect and the change counts of the transforms up to the
// root with the cache, and rebuilds all four matrices together when one differs. Rays and screen
// points use those matrices, while the culling test of a single box goes through CullingMatrix,
// which an override can replace.
float Camera::Aspect() const {
    const Vector2 size = const_cast<Camera*>(this)->GetEngine().GetInput().ScreenSize();
    // A screen without height falls back to 16:9 instead of dividing by zero.
    return size.y > 0 ? size.x / size.y : 16.0f / 9.0f;
}

// The reference points into the cache, and a later rebuild overwrites what it shows; copy the
// matrix to keep it.
const Camera::Matrices& Camera::Current() const {
    const float aspect = Aspect();
    bool same = cache.valid && cache.fieldOfView == fieldOfView && cache.nearClipPlane == nearClipPlane &&
                cache.farClipPlane == farClipPlane && cache.aspect == aspect;
    std::size_t depth = 0;
    for (const Object* o = &GetObject(); o && same; o = o->Parent(), ++depth) {
        same = depth < cache.chain.size() && cache.chain[depth] == o->GetTransform().ChangeCount();
    }
    // The lengths must agree too: after a stored chain of [5, 2], an unparented camera with count
    // 5 matches its one entry but has depth 1, not 2.
    if (same && depth == cache.chain.size()) {
        return cache.matrices;
    }
    // Our cameras look along their own +Z; camera space looks along -Z, so flip z.
    Matrix4 flip;
    flip.At(2, 2) = -1.0f;
    const Transform& t = GetTransform();
    Matrices& m = cache.matrices;
    // Position and rotation only, with a scale of one, so a scaled parent does not stretch the
    // view.
    m.worldToCamera = flip * Matrix4::TRS(t.Position(), t.Rotation(), Vector3::One()).Inverse();
    m.projection = Matrix4::Perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
    m.viewProjection = m.projection * m.worldToCamera;
    m.inverseViewProjection = m.viewProjection.Inverse();
    cache.fieldOfView = fieldOfView;
    cache.nearClipPlane = nearClipPlane;
    cache.farClipPlane = farClipPlane;
    cache.aspect = aspect;
    cache.chain.clear();
    for (const Object* o = &GetObject(); o; o = o->Parent()) {
        cache.chain.push_back(o->GetTransform().ChangeCount());
    }
    cache.valid = true;
    return m;
}

Matrix4 Camera::WorldToCameraMatrix() const {
    return Current().worldToCamera;
}

Matrix4 Camera::ProjectionMatrix() const {
    return Current().projection;
}

Ray Camera::ScreenPointToRay(Vector2 screenPoint) const {
    const Vector2 size = const_cast<Camera*>(this)->GetEngine().GetInput().ScreenSize();
    // Pixels become the range -1 to 1, with y turned over: on an 800 by 600 screen, (400, 150)
    // gives (0, 0.5).
    const float ndcX = 2.0f * screenPoint.x / size.x - 1.0f;
    const float ndcY = 1.0f - 2.0f * screenPoint.y / size.y;
    const Vector3 farPoint = Current().inverseViewProjection.MultiplyPoint({ndcX, ndcY, 1.0f});
    const Vector3 origin = GetTransform().Position();
    return {origin, (farPoint - origin).Normalized()};
}

std::optional<Vector2> Camera::WorldToScreenPoint(const Vector3& world) const {
    float clip[4];
    Current().viewProjection.Multiply4(world, clip);
    // Points level with or behind the camera have no positive w; dividing by it would fail or
    // mirror them onto the screen.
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
        // The bits of i pick the corner: 5 is binary 101, so high x, low y, high z.
        const Vector3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        float c[4];
        m.Multiply4(corner, c);
        // Comparing with w instead of dividing by it keeps the test valid for corners behind the
        // camera.
        outside[0] += c[0] < -c[3];
        outside[1] += c[0] > c[3];
        outside[2] += c[1] < -c[3];
        outside[3] += c[1] > c[3];
        outside[4] += c[2] < -c[3];
        outside[5] += c[2] > c[3];
    }
    for (const int count : outside) {
        // This errs towards keeping: a box outside the volume still passes when no single plane
        // has all eight corners beyond it.
        if (count == 8) {
            return false;
        }
    }
    return true;
}

// Writes need no notice to the cache, since Current compares the lens values themselves.
void Camera::Fields(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClipPlane", nearClipPlane);
    v.Field("farClipPlane", farClipPlane);
    v.Field("backgroundColor", backgroundColor);
}
