// platform/render/Camera.h — a perspective camera: screen-point rays, world-to-camera and culling
// matrices. Behaviours on the camera's object get OnPreCull() right before each culling pass.
#pragma once
#include <optional>
#include <vector>

#include "platform/core/Bounds.h"
#include "platform/core/Color.h"
#include "platform/core/Matrix4.h"
#include "platform/core/Ray.h"
#include "platform/core/Vector2.h"
#include "platform/scene/Component.h"

class Camera : public Component {
public:
    // set in the scene
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.06f, 0.07f, 0.09f, 1.0f};

    // Screen points are in pixels of the current screen, origin top left, y down.
    Ray ScreenPointToRay(Vector2 screenPoint) const;
    // The pixel where a world point appears, or none behind the camera.
    std::optional<Vector2> WorldToScreenPoint(const Vector3& world) const;

    Matrix4 WorldToCameraMatrix() const; // camera looks along its local -Z in this space
    Matrix4 ProjectionMatrix() const;
    // What culling tests against: projection × world-to-camera unless overridden.
    Matrix4 CullingMatrix() const {
        return cullingOverride ? *cullingOverride : ProjectionMatrix() * WorldToCameraMatrix();
    }
    void SetCullingMatrix(const Matrix4& m) { cullingOverride = m; }
    void ResetCullingMatrix() { cullingOverride.reset(); }
    bool HasCullingOverride() const { return cullingOverride.has_value(); }
    // Whether a world box touches the culling volume.
    bool PassesCulling(const Bounds& worldBounds) const;
    // The same test against a culling matrix taken once for many boxes.
    static bool PassesCulling(const Matrix4& culling, const Bounds& worldBounds);

    float Aspect() const;
    void Fields(FieldVisitor& v) override;

private:
    // The view and projection as last made, good while the camera's poses up the chain, its
    // lens and the screen are as they were (a frame's taps and culling ask many times). A copy
    // makes them afresh.
    struct Matrices {
        Matrix4 worldToCamera;
        Matrix4 projection;
        Matrix4 viewProjection;
        Matrix4 inverseViewProjection;
    };
    struct MatrixCache {
        MatrixCache() = default;
        MatrixCache(const MatrixCache&) {}
        MatrixCache& operator=(const MatrixCache&) {
            valid = false;
            return *this;
        }
        bool valid = false;
        std::vector<unsigned long long> chain;
        float fieldOfView = 0.0f, nearClipPlane = 0.0f, farClipPlane = 0.0f, aspect = 0.0f;
        Matrices matrices;
    };
    const Matrices& Current() const;

    std::optional<Matrix4> cullingOverride;
    mutable MatrixCache cache;
};
