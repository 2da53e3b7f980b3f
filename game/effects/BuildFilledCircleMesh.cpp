// game/effects/BuildFilledCircleMesh.cpp
#include "game/effects/BuildFilledCircleMesh.h"

#include <cmath>

#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"

namespace {
// Keeps a generated disc in step with its settings. Tick compares the live radius and segment
// count with the pair saved by the last build, and a difference or a lost mesh leads to a full
// rebuild. A rebuild fills the member arrays first, then lets TargetMesh choose the mesh and
// copies the arrays into it. Changes to the texture coordinates or to generateNormals are not
// watched, so they show only after the next RecalculateMesh.
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
const Vector3 kFacing{0.0f, 0.0f, 1.0f};
} // namespace

// With createNewMeshInAwake off nothing is built here; the saved values start at zero, so the
// first tick builds for any nonzero radius or segment count.
void BuildFilledCircleMesh::Create() {
    if (!createNewMeshInAwake) {
        return;
    }
    // Copies share their original's mesh; each disc gets one of its own.
    if (auto* filter = GetComponent<MeshFilter>()) {
        filter->mesh.reset();
    }
    // Both references have to go: TargetMesh would reuse whichever one still held an ordinary
    // mesh.
    mesh.reset();
    RecalculateMesh();
}

void BuildFilledCircleMesh::Tick() {
    if (NeedsRebuild()) {
        RecalculateMesh();
    }
}

bool BuildFilledCircleMesh::NeedsRebuild() const {
    // Exact float comparison works because savedRadius is a plain copy of radius, never a computed
    // value.
    return radius != savedRadius || elements != savedElements || !mesh;
}

void BuildFilledCircleMesh::RecalculateMesh() {
    if (busy) {
        return;
    }
    // Turns nested calls away until the end of the build; an early return added below must clear
    // it, or no later build would run.
    busy = true;
    savedRadius = radius;
    savedElements = elements;
    if (elements <= 2) {
        GetLog().Warning("Number of elements can't be < 3");
        // savedElements keeps the value found, so the next tick rebuilds once more, silently
        elements = 3;
    }

    FillFan();
    Mesh& target = TargetMesh(GetObject(), mesh, "Filled Circle Mesh for " + GetObject().name);
    target.Clear();
    target.vertices = allVertices;
    target.uv = allUVs;
    target.triangles = allTriangles;
    if (generateNormals) {
        target.normals = allNormals;
    }
    // Thin along Y although the disc lies in XY: the camera's culling override keeps it drawn.
    target.bounds = {Vector3::Zero(), {2.0f * radius, 0.1f, 2.0f * radius}};
    busy = false;
}

// Vertex 0 is the centre and the rim follows from 1, so 16 segments need 17 vertices and 48
// indices. The caller must have raised elements to at least 3: the count is used as a size and as
// a divisor.
void BuildFilledCircleMesh::FillFan() {
    const std::size_t rim = static_cast<std::size_t>(elements);
    allVertices.assign(rim + 1, Vector3::Zero());
    allUVs.assign(rim + 1, uv1);
    allTriangles.assign(3 * rim, 0);
    allNormals.assign(generateNormals ? rim + 1 : 0, kFacing);

    // From +Y towards +X, the angle summed step by step.
    const float step = 360.0f / static_cast<float>(elements);
    float theta = 0.0f;
    for (int k = 0; k < elements; ++k) {
        const float a = theta * kDegToRad;
        // With 4 segments and radius 50 the rim runs, rounding aside, (0, 50), (50, 0), (0, -50),
        // (-50, 0).
        allVertices[k + 1] = {radius * std::sin(a), radius * std::cos(a), 0.0f};
        allUVs[k + 1] = uv2;
        const bool last = k == elements - 1;
        allTriangles[3 * k] = 0;
        allTriangles[3 * k + 1] = k + 1;
        // The last triangle returns to the first rim vertex, so rounding in the summed angle can't
        // leave a gap: 4 segments end with 0, 3, 4 and 0, 4, 1.
        allTriangles[3 * k + 2] = last ? 1 : k + 2;
        theta += step;
    }
}

// The order of the tests is the order of preference. `current` is updated to the chosen mesh and
// keeps the returned reference valid; the filter is written only when a new mesh is made.
Mesh& BuildFilledCircleMesh::TargetMesh(Object& object, std::shared_ptr<Mesh>& current,
                                        const std::string& newName) {
    MeshFilter* filter = object.GetComponent<MeshFilter>();
    if (!filter) {
        filter = &object.AddComponent<MeshFilter>();
    }
    if (!object.GetComponent<MeshRenderer>()) {
        object.AddComponent<MeshRenderer>();
    }
    // Compares identity, not just the name, so a custom mesh that happens to bear a built-in's
    // name still counts as the object's own. The argument must not be null.
    const auto isBuiltIn = [](const std::shared_ptr<Mesh>& m) { return m == Mesh::Primitive(m->name); };
    if (current && isBuiltIn(current)) {
        current.reset();
    }
    if (!current && filter->mesh && !isBuiltIn(filter->mesh)) {
        current = filter->mesh;
    }
    if (!current) {
        current = std::make_shared<Mesh>();
        current->name = newName;
        filter->mesh = current;
    }
    return *current;
}

void BuildFilledCircleMesh::Fields(FieldVisitor& v) {
    v.Count("elements", elements, kMaxElements);
    v.Field("radius", radius);
    v.Field("uv1", uv1);
    v.Field("uv2", uv2);
    v.Field("mesh", mesh);
    v.Field("createNewMeshInAwake", createNewMeshInAwake);
    v.Field("generateNormals", generateNormals);
}
