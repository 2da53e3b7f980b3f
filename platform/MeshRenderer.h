// platform/MeshRenderer.h — draws the object's mesh with its own material.
#pragma once
#include "platform/Bounds.h"
#include "platform/Component.h"
#include "platform/Material.h"

class Mesh;

class MeshRenderer : public Component {
public:
    Material material;

    // The mesh's bounds carried to world space; a unit box where the object has no mesh.
    Bounds WorldBounds() const;
    const Mesh* GetMesh() const;

    void Fields(FieldVisitor& v) override { v.Field("material", material); }
};
