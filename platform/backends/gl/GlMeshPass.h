// platform/backends/gl/GlMeshPass.h — the scene's meshes with their own "_Color" and a simple
// light. Renderers that share a mesh and a shading are drawn together, instanced, so a burst of a
// thousand debris cubes costs one draw call.
#pragma once
#include <vector>

#include "platform/backends/gl/GlMeshCache.h"
#include "platform/backends/gl/GlProgram.h"
#include "platform/backends/gl/GlView.h"

class MeshRenderer;

class GlMeshPass {
public:
    explicit GlMeshPass(bool es);
    ~GlMeshPass();
    GlMeshPass(const GlMeshPass&) = delete;
    GlMeshPass& operator=(const GlMeshPass&) = delete;

    // Draws opaque groups first, then translucent and additive ones back to front; a blended
    // shape shows only its nearest surface. Returns the number of draw calls made.
    int Draw(const std::vector<MeshRenderer*>& visible, const GlView& view);

private:
    GlProgram program;
    GlMeshCache meshes;
    unsigned instanceBuffer = 0;
};
