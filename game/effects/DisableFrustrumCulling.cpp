// game/effects/DisableFrustrumCulling.cpp
#include "game/effects/DisableFrustrumCulling.h"

#include "platform/core/Matrix4.h"
#include "platform/render/Camera.h"
#include "platform/scene/Object.h"

namespace {
constexpr float kReach = 99999.0f;
} // namespace

void DisableFrustrumCulling::Start() {
    cam = GetComponent<Camera>();
}

void DisableFrustrumCulling::OnPreCull() {
    if (!cam) {
        return;
    }
    // A box reaching kReach to each side and kReach deep, pulled back half its depth along the
    // fixed forward axis so that it reaches as far behind the camera as in front of it.
    const Matrix4 box = Matrix4::Ortho(-kReach, kReach, -kReach, kReach, 0.001f, kReach);
    const Matrix4 centred = Matrix4::Translate(Vector3::Forward() * (-kReach / 2.0f));
    cam->SetCullingMatrix(box * centred * cam->WorldToCameraMatrix());
}

void DisableFrustrumCulling::OnDisabled() {
    if (cam) {
        cam->ResetCullingMatrix();
    }
}
