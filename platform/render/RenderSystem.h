// platform/render/RenderSystem.h — per-frame drawing: trails and particles moved on, the camera's
// culling hook, then, when there is a backend to draw, culling by each renderer's world bounds
// and the drawing (headless runs stop after the hook).
#pragma once
#include <memory>
#include <vector>

class Camera;
class Engine;
class MeshRenderer;
class Object;
class Scene;

// The last drawn frame's counts (all zero without a backend).
struct RenderStats {
    int renderers = 0; // active, enabled renderers seen
    int culled = 0;
    int drawn = 0;
    int drawCalls = 0; // filled in by a drawing backend
};

// What draws (OpenGL in the window build).
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void Draw(Engine& engine, const Camera* camera, const std::vector<MeshRenderer*>& visible,
                      RenderStats& stats) = 0;
};

class RenderSystem {
public:
    RenderSystem();
    ~RenderSystem();

    void Frame(Engine& engine);
    const RenderStats& Stats() const { return stats; }
    // The first active, enabled camera in scene order.
    Camera* MainCamera(const Scene& scene) const;
    void SetBackend(std::unique_ptr<RenderBackend> b) { backend = std::move(b); }
    RenderBackend* Backend() const { return backend.get(); }

private:
    static bool AwaitsStart(const Object& object);

    std::unique_ptr<RenderBackend> backend;
    RenderStats stats;
    std::vector<MeshRenderer*> visible;
};
