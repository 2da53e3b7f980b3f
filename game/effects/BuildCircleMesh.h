// game/effects/BuildCircleMesh.h — a flat ring, or an arc of one between two angles with optional
// tapered end pieces, in the object's XY plane; either radius may pulse with the game time.
// Rebuilt only when an input changes, and in every frame while it pulses.
#pragma once
#include <memory>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"

class Mesh;

class BuildCircleMesh : public Behaviour {
public:
    // set in the scene
    static constexpr int kMaxElements = 4096; // what a scene file may ask for
    int elements = 60;                        // sample directions around a full circle
    float startAngle = 0.0f;                  // degrees from +Y towards +X
    float endAngle = 360.0f;
    float innerRadius = 50.0f;
    float circleWidth = 10.0f;
    bool addCaps = false;    // tapered end pieces on an arc
    Vector2 uv1{0.0f, 0.0f}; // inner vertices
    Vector2 uv2{0.0f, 1.0f}; // outer vertices
    std::shared_ptr<Mesh> mesh;
    bool createNewMeshInAwake = true;
    bool generateNormals = true;
    float innerSinTime = 0.0f; // pulse rates in radians per second; 0 holds the radius still
    float outerSinTime = 0.0f;

    // what the last build found
    bool fullCircle = true;
    int count = 0; // sample directions inside the arc

    // builds at once, or as soon as a running build ends, even when nothing changed
    void ForceRefreshMesh();
    void RecalculateMesh();
    void RecalculateMesh(Vector2 uvOne, Vector2 uvTwo, bool forceRefresh);

    // the arrays of the last build
    const std::vector<Vector3>& AllNormals() const { return allNormals; }

    void Fields(FieldVisitor& v) override;

protected: // behaviour hooks
    void Create() override;
    void Tick() override;

private:
    bool Pulsing() const { return innerSinTime != 0.0f || outerSinTime != 0.0f; }
    bool InputsChanged() const;
    bool SameAsLastBuild() const;
    void RememberInputs();
    // the summed sample angles that fall inside [internalStartAngle, internalEndAngle]
    const std::vector<float>& SampleAngles();
    float InnerRadiusNow() const;
    float OuterRadiusNow() const;
    void FillRing(const std::vector<float>& angles, Vector2 uvOne, Vector2 uvTwo);
    // the ring's vertices at the radii of the moment, along the kept directions
    void PlaceRing();
    void FillCaps(Vector2 uvOne, Vector2 uvTwo);
    void SetRendererShown(bool shown);
    Routine ForceRefreshWhenIdle();

    int savedElements = 0;
    float savedStartAngle = 0.0f;
    float savedEndAngle = 0.0f;
    float internalStartAngle = -1.0f;
    float internalEndAngle = -1.0f;
    float savedInnerRadius = 50.0f;
    float savedCircleWidth = 10.0f;
    bool savedFullCircle = false;
    int savedCount = -1;
    std::vector<Vector3> allVertices;
    std::vector<Vector2> allUVs;
    std::vector<int> allTriangles;
    std::vector<Vector3> allNormals;
    std::vector<float> sampledAngles; // the last SampleAngles(), for these inputs:
    int anglesElements = -1;
    float anglesStart = 0.0f;
    float anglesEnd = 0.0f;
    std::vector<float> directionAngles; // the sample angles whose directions are kept
    std::vector<Vector2> directions;
    bool busy = false;
    // what decides everything of a build but its vertices, as last filled
    struct Layout {
        std::size_t count = 0;
        bool fullCircle = false;
        bool caps = false;
        bool normals = false;
        Vector2 uvOne;
        Vector2 uvTwo;
        const Mesh* target = nullptr;
        bool operator==(const Layout&) const = default;
    };
    Layout filled;
};
