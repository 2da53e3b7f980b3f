// platform/MeshRenderer.cpp
#include "platform/MeshRenderer.h"

#include "platform/MeshFilter.h"
#include "platform/Object.h"

// Finds the mesh through the object's MeshFilter, looked up again on each call, and carries its
// bounds to world space through the transform's matrix.
const Mesh* MeshRenderer::GetMesh() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->mesh.get() : nullptr;
}

Bounds MeshRenderer::WorldBounds() const {
    const Mesh* mesh = GetMesh();
    const Bounds local = mesh ? mesh->bounds : Bounds{Vector3::Zero(), Vector3::One()};
    return local.Transformed(GetTransform().LocalToWorldMatrix());
}
