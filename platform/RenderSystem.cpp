// platform/RenderSystem.cpp
#include "platform/RenderSystem.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/TrailRenderer.h"

// Does the scene's visual work for one frame: samples trails, advances particles, lets the camera
// object's components react, then culls the mesh renderers and hands the rest to the backend. The
// visible list and the stats are members rebuilt from empty on each Frame. Without a backend the
// same steps still run, up to the draw.
RenderSystem::RenderSystem() = default;
RenderSystem::~RenderSystem() = default;

// Roots are tried in scene order, and the first whose found camera is active and enabled wins;
// null when there is none.
Camera* RenderSystem::MainCamera(const Scene& scene) const {
    for (const auto& root : scene.Roots()) {
        if (Camera* c = root->GetComponentInChildren<Camera>(); c && c->IsActiveAndEnabled()) {
            return c;
        }
    }
    return nullptr;
}

void RenderSystem::Frame(Engine& engine) {
    Scene& scene = engine.GetScene();
    const Time& time = engine.GetTime();
    stats = {};
    visible.clear();

    std::vector<TrailRenderer*> trails;
    std::vector<ParticleSystem*> emitters;
    std::vector<MeshRenderer*> renderers;
    for (const auto& root : scene.Roots()) {
        root->GetComponentsInChildren(trails, false);
        root->GetComponentsInChildren(emitters, false);
        root->GetComponentsInChildren(renderers, false);
    }
    for (TrailRenderer* t : trails) {
        if (t->IsEnabled()) {
            t->Sample(time.Seconds());
        }
    }
    for (ParticleSystem* p : emitters) {
        // The second argument cycles through 0 to just under 1 every 97 frames: frame 100 gives
        // 3/97, about 0.03.
        p->Simulate(time.DeltaTime(), float(time.FrameCount() % 97) / 97.0f);
    }

    Camera* camera = MainCamera(scene);
    if (camera) {
        // Runs before the culling loop, so a camera moved in OnPreCull is culled from its new
        // place in this same frame.
        for (const auto& c : camera->GetObject().Components()) {
            if (c->IsActiveAndEnabled()) {
                c->OnPreCull();
            }
        }
    }
    for (MeshRenderer* r : renderers) {
        if (!r->IsEnabled()) {
            continue;
        }
        ++stats.renderers;
        // With no camera nothing is culled. Each enabled renderer ends up either culled or
        // visible, so culled plus drawn equals renderers when the backend is called.
        if (camera && !camera->PassesCulling(r->WorldBounds())) {
            ++stats.culled;
            continue;
        }
        visible.push_back(r);
    }
    stats.drawn = static_cast<int>(visible.size());
    if (backend) {
        backend->Draw(engine, camera, visible, stats);
    }
}
