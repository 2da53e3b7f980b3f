// platform/render/Mesh.h — vertices, texture coordinates, triangles, normals and bounds.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Bounds.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
    std::vector<int> triangles;
    std::vector<Vector3> normals;
    Bounds bounds;

    void Clear();
    // Bounds around the vertices (generated meshes may set their own instead).
    void RecalculateBounds();
    // Counts rebuilds, so drawing backends know when to upload again.
    unsigned Version() const { return version; }
    void MarkChanged() { ++version; }

    // The built-in shapes a scene file may name: "cube", "sphere", "capsule", "cylinder",
    // "plane", "quad", "arrow". Each is made once and shared.
    static std::shared_ptr<Mesh> Primitive(const std::string& shape);

private:
    unsigned version = 0;
};
