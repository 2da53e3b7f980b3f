// platform/render/MeshRenderer.h — draws the object's mesh with its own material.
#pragma once
#include <vector>

#include "platform/core/Bounds.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"

class Mesh;

class MeshRenderer : public Component {
public:
    Material material;

    // The mesh's bounds carried to world space; a unit box where the object has no mesh.
    Bounds WorldBounds() const;
    const Mesh* GetMesh() const;

    void Fields(FieldVisitor& v) override { v.Field("material", material); }

private:
    // The last world bounds, good while the mesh's bounds and every pose up the chain are as
    // they were (culling asks for them every frame; most renderers never move). A copy measures
    // afresh.
    struct BoundsCache {
        BoundsCache() = default;
        BoundsCache(const BoundsCache&) {}
        BoundsCache& operator=(const BoundsCache&) {
            valid = false;
            return *this;
        }
        bool valid = false;
        Bounds local;
        Bounds world;
        std::vector<unsigned long long> chain; // change counts, own transform first
    };
    mutable BoundsCache cache;
};
