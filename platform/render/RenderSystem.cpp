// platform/render/RenderSystem.cpp
#include "platform/render/RenderSystem.h"

#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"

RenderSystem::RenderSystem() = default;
RenderSystem::~RenderSystem() = default;

namespace {
template <class T> std::vector<T*> OnActiveObjects(const Scene& scene) {
    std::vector<T*> found = scene.ComponentsOfType<T>();
    std::erase_if(found, [](const T* c) { return !c->GetObject().ActiveInHierarchy(); });
    return found;
}
} // namespace

// A copy made this frame runs its start step before its first tick, next frame: until then
// its components (and those of the objects above it) have not given it its look.
bool RenderSystem::AwaitsStart(const Object& object) {
    for (const Object* o = &object; o; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            if (c->IsCreated() && !c->started && c->IsActiveAndEnabled()) {
                return true;
            }
        }
    }
    return false;
}

Camera* RenderSystem::MainCamera(const Scene& scene) const {
    for (Camera* c : scene.ComponentsOfType<Camera>()) {
        if (c->IsActiveAndEnabled()) {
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

    const std::vector<TrailRenderer*> trails = OnActiveObjects<TrailRenderer>(scene);
    const std::vector<ParticleSystem*> emitters = OnActiveObjects<ParticleSystem>(scene);
    for (TrailRenderer* t : trails) {
        if (t->IsEnabled()) {
            t->Sample(time.GameTicks());
        }
    }
    for (ParticleSystem* p : emitters) {
        p->Simulate(time.DeltaTicks(), float(time.FrameCount() % 97) / 97.0f);
    }

    Camera* camera = MainCamera(scene);
    if (camera) {
        for (const auto& c : camera->GetObject().Components()) {
            if (c->IsActiveAndEnabled()) {
                c->OnPreCull();
            }
        }
    }
    // Without a backend nothing is drawn and no rule reads what would be: culling would be work
    // without a reader.
    if (!backend) {
        return;
    }
    // the culling hook has run: the matrix holds for the whole pass
    const Matrix4 culling = camera ? camera->CullingMatrix() : Matrix4();
    const bool someAwaitStart = scene.StartsPending();
    for (MeshRenderer* r : OnActiveObjects<MeshRenderer>(scene)) {
        if (!r->IsEnabled() || (someAwaitStart && AwaitsStart(r->GetObject()))) {
            continue;
        }
        ++stats.renderers;
        if (camera && !Camera::PassesCulling(culling, r->WorldBounds())) {
            ++stats.culled;
            continue;
        }
        visible.push_back(r);
    }
    stats.drawn = static_cast<int>(visible.size());
    backend->Draw(engine, camera, visible, stats);
}
