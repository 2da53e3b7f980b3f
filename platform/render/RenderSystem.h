// platform/render/RenderSystem.h — per-frame drawing: the camera's culling hook, culling by each
// renderer's world bounds, trails and particles moved on, then the backend draws (or, headless,
// only the statistics are kept).
#pragma once
#include <memory>
#include <vector>

class Camera;
class Engine;
class MeshRenderer;
class Scene;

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
    std::unique_ptr<RenderBackend> backend;
    RenderStats stats;
    std::vector<MeshRenderer*> visible;
};
