// platform/render/MeshFilter.h — which mesh an object shows.
#pragma once
#include <memory>

#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> mesh; // shared between copies until code replaces it

    void Fields(FieldVisitor& v) override { v.Field("mesh", mesh); }
};
