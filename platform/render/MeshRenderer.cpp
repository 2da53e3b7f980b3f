// platform/render/MeshRenderer.cpp
#include "platform/render/MeshRenderer.h"

#include "platform/render/MeshFilter.h"
#include "platform/scene/Object.h"

// Finds the object's mesh through its MeshFilter and caches the world bounds, measuring again when
// the local bounds or a transform up the chain changed.
const Mesh* MeshRenderer::GetMesh() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->mesh.get() : nullptr;
}

namespace {
bool SameBounds(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.size == b.size;
}

bool ChainUnchanged(const Object& object, const std::vector<unsigned long long>& chain) {
    std::size_t i = 0;
    for (const Object* o = &object; o; o = o->Parent(), ++i) {
        if (i >= chain.size() || chain[i] != o->GetTransform().ChangeCount()) {
            return false;
        }
    }
    // A shortened chain counts as a change: stored [4, 7] against a lone 4 matches its entry but
    // fails here.
    return i == chain.size();
}
} // namespace

Bounds MeshRenderer::WorldBounds() const {
    const Mesh* mesh = GetMesh();
    const Bounds local = mesh ? mesh->bounds : Bounds{Vector3::Zero(), Vector3::One()};
    // Bounds are compared by value, so a swapped mesh with equal bounds keeps the cached box.
    if (cache.valid && SameBounds(cache.local, local) && ChainUnchanged(GetObject(), cache.chain)) {
        return cache.world;
    }
    cache.local = local;
    cache.world = local.Transformed(GetTransform().LocalToWorldMatrix());
    cache.chain.clear();
    for (const Object* o = &GetObject(); o; o = o->Parent()) {
        cache.chain.push_back(o->GetTransform().ChangeCount());
    }
    cache.valid = true;
    return cache.world;
}
