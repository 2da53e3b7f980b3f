// game/effects/BuildFilledCircleMesh.h — a flat filled disc in the object's XY plane, built as a
// triangle fan around its centre and rebuilt whenever its radius or segment count changes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"

class Mesh;

class BuildFilledCircleMesh : public Behaviour {
public:
    // set in the scene
    static constexpr int kMaxElements = 4096; // what a scene file may ask for
    int elements = 16;                        // rim segments; at least 3 after a build
    float radius = 50.0f;
    Vector2 uv1{0.0f, 0.0f}; // the centre's texture coordinate
    Vector2 uv2{0.0f, 1.0f}; // every rim vertex's texture coordinate
    std::shared_ptr<Mesh> mesh;
    bool createNewMeshInAwake = true;
    bool generateNormals = true;

    void RecalculateMesh();

    // the arrays of the last build
    const std::vector<Vector3>& AllNormals() const { return allNormals; }

    // Gives the object a mesh filter and a renderer if it lacks them and picks the mesh a build
    // writes into: `current` while it lives, else the filter's mesh, else a new one called
    // `newName`. Built-in shapes are shared by every object that names them, so they are never
    // rebuilt in place. The disc and the ring both build this way.
    static Mesh& TargetMesh(Object& object, std::shared_ptr<Mesh>& current, const std::string& newName);

    void Fields(FieldVisitor& v) override;

protected: // behaviour hooks
    void Create() override;
    void Tick() override;

private:
    bool NeedsRebuild() const;
    void FillFan();

    int savedElements = 0;
    float savedRadius = 0.0f;
    std::vector<Vector3> allVertices;
    std::vector<Vector2> allUVs;
    std::vector<int> allTriangles;
    std::vector<Vector3> allNormals;
    bool busy = false;
};
