// game/effects/BuildCircleMesh.cpp
#include "game/effects/BuildCircleMesh.h"

#include <algorithm>
#include <cmath>

#include "game/effects/BuildFilledCircleMesh.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
const Vector3 kFacing{0.0f, 0.0f, 1.0f};
constexpr Vector2 kCapUVShift{1.0f, 0.0f};

// The unit direction theta degrees from +Y towards +X, as (sin, cos).
Vector2 Direction(float thetaDegrees) {
    const float a = thetaDegrees * kDegToRad;
    return {std::sin(a), std::cos(a)};
}

// The point at radius r, theta degrees from +Y towards +X.
Vector3 OnCircle(float r, Vector2 direction) {
    return {r * direction.x, r * direction.y, 0.0f};
}

Vector3 OnCircle(float r, float thetaDegrees) {
    return OnCircle(r, Direction(thetaDegrees));
}

void SetQuad(std::vector<int>& triangles, std::size_t at, std::initializer_list<int> six) {
    std::copy(six.begin(), six.end(), triangles.begin() + static_cast<std::ptrdiff_t>(at));
}
} // namespace

void BuildCircleMesh::Create() {
    if (!createNewMeshInAwake) {
        return;
    }
    // Copies share their original's mesh; each ring gets one of its own.
    if (auto* filter = GetComponent<MeshFilter>()) {
        filter->mesh.reset();
    }
    mesh.reset();
    RecalculateMesh();
}

void BuildCircleMesh::Tick() {
    if (!mesh || Pulsing() || InputsChanged()) {
        RecalculateMesh(uv1, uv2, !mesh);
    }
}

void BuildCircleMesh::ForceRefreshMesh() {
    StartCoroutine(ForceRefreshWhenIdle());
}

Routine BuildCircleMesh::ForceRefreshWhenIdle() {
    while (busy) {
        co_await NextFrame();
    }
    RecalculateMesh(uv1, uv2, true);
}

void BuildCircleMesh::RecalculateMesh() {
    RecalculateMesh(uv1, uv2, false);
}

bool BuildCircleMesh::InputsChanged() const {
    return elements != savedElements || startAngle != savedStartAngle || endAngle != savedEndAngle ||
           innerRadius != savedInnerRadius || circleWidth != savedCircleWidth;
}

bool BuildCircleMesh::SameAsLastBuild() const {
    return count == savedCount && fullCircle == savedFullCircle && !Pulsing() && !InputsChanged();
}

void BuildCircleMesh::RememberInputs() {
    savedElements = elements;
    savedStartAngle = startAngle;
    savedEndAngle = endAngle;
    savedInnerRadius = innerRadius;
    savedCircleWidth = circleWidth;
}

void BuildCircleMesh::RecalculateMesh(Vector2 uvOne, Vector2 uvTwo, bool forceRefresh) {
    if (busy) {
        return;
    }
    busy = true;
    internalStartAngle = std::max(startAngle, 0.0f);
    internalEndAngle = std::min(endAngle, 360.0f);
    fullCircle = startAngle <= 0.0f && internalEndAngle >= 360.0f;
    const std::vector<float>& angles = SampleAngles();
    count = static_cast<int>(angles.size());

    if (count <= 1) {
        // Empty, reversed or narrower than one step: nothing to draw. Remembering what was asked
        // keeps the tick from retrying each frame, and makes the next drawable arc a change.
        SetRendererShown(false);
        RememberInputs();
        busy = false;
        return;
    }
    SetRendererShown(true);
    if (!forceRefresh && mesh && SameAsLastBuild()) {
        busy = false;
        return;
    }
    RememberInputs();
    savedCount = count;
    savedFullCircle = fullCircle;

    Mesh& target =
        BuildFilledCircleMesh::TargetMesh(GetObject(), mesh, "Circle Mesh for " + GetObject().name);
    const Layout layout{angles.size(), fullCircle, addCaps && !fullCircle, generateNormals, uvOne,
                        uvTwo,         &target};
    // A ring that only pulses moves its vertices: its texture coordinates, triangles and normals
    // stay as the last build left them, in its arrays and in its mesh.
    const bool onlyMoved = !forceRefresh && layout == filled && angles == directionAngles &&
                           target.vertices.size() == allVertices.size() && !allVertices.empty();
    if (onlyMoved) {
        PlaceRing();
    } else {
        FillRing(angles, uvOne, uvTwo);
    }
    if (layout.caps) {
        FillCaps(uvOne, uvTwo);
    }
    filled = layout;
    if (onlyMoved) {
        target.vertices = allVertices;
        target.MarkChanged();
    } else {
        target.Clear();
        target.vertices = allVertices;
        target.uv = allUVs;
        target.triangles = allTriangles;
        if (generateNormals) {
            target.normals = allNormals;
        }
    }
    // The unpulsed outer radius, thin along Y: the camera's culling override keeps it drawn.
    const float outer = innerRadius + circleWidth;
    target.bounds = {Vector3::Zero(), {outer, 0.1f, outer}};
    busy = false;
}

const std::vector<float>& BuildCircleMesh::SampleAngles() {
    // the same as last time unless the circle's division or its arc changed (a pulse changes
    // neither)
    if (elements == anglesElements && internalStartAngle == anglesStart && internalEndAngle == anglesEnd) {
        return sampledAngles;
    }
    anglesElements = elements;
    anglesStart = internalStartAngle;
    anglesEnd = internalEndAngle;
    std::vector<float>& inside = sampledAngles;
    inside.clear();
    if (elements <= 0) {
        return inside;
    }
    inside.reserve(static_cast<std::size_t>(elements));
    // Summed step by step, so a sample lands where the full circle's would.
    const float step = 360.0f / static_cast<float>(elements);
    float theta = 0.0f;
    for (int k = 0; k < elements; ++k) {
        if (theta >= internalStartAngle && theta <= internalEndAngle) {
            inside.push_back(theta);
        }
        theta += step;
    }
    return inside;
}

float BuildCircleMesh::InnerRadiusNow() const {
    if (innerSinTime == 0.0f) {
        return innerRadius;
    }
    return innerRadius * (1.0f + 0.4f * std::sin(GetTime().Seconds() * innerSinTime));
}

float BuildCircleMesh::OuterRadiusNow() const {
    if (outerSinTime == 0.0f) {
        return innerRadius + circleWidth;
    }
    return innerRadius + circleWidth * (1.0f + 0.4f * std::sin(GetTime().Seconds() * outerSinTime));
}

void BuildCircleMesh::FillRing(const std::vector<float>& angles, Vector2 uvOne, Vector2 uvTwo) {
    const std::size_t c = angles.size();
    const bool caps = addCaps && !fullCircle;
    const std::size_t vertexCount = 2 * c + (caps ? 4 : 0);
    const std::size_t quadCount = fullCircle ? c : caps ? c + 1 : c - 1;
    allVertices.assign(vertexCount, Vector3::Zero());
    allUVs.assign(vertexCount, Vector2{});
    allNormals.assign(generateNormals ? vertexCount : 0, kFacing);
    allTriangles.assign(6 * quadCount, 0);

    // A pulsing ring is rebuilt every frame at the same angles: their directions are kept.
    if (angles != directionAngles) {
        directionAngles = angles;
        directions.clear();
        for (const float angle : angles) {
            directions.push_back(Direction(angle));
        }
    }
    for (std::size_t k = 0; k < c; ++k) {
        const int in = static_cast<int>(2 * k);
        allUVs[in] = uvOne;
        allUVs[in + 1] = uvTwo;
        if (k + 1 < c) {
            SetQuad(allTriangles, 6 * k, {in, in + 1, in + 3, in, in + 3, in + 2});
        } else if (fullCircle) {
            SetQuad(allTriangles, 6 * k, {in, in + 1, 1, in, 1, 0}); // closes onto pair 0
        }
    }
    PlaceRing();
}

void BuildCircleMesh::PlaceRing() {
    const float inner = InnerRadiusNow();
    const float outer = OuterRadiusNow();
    for (std::size_t k = 0; k < directions.size(); ++k) {
        allVertices[2 * k] = OnCircle(inner, directions[k]);
        allVertices[2 * k + 1] = OnCircle(outer, directions[k]);
    }
}

void BuildCircleMesh::FillCaps(Vector2 uvOne, Vector2 uvTwo) {
    const std::size_t c = static_cast<std::size_t>(count);
    // Wider rings taper over a longer stretch; a ring with no hole tapers the most.
    const float widthRatio = innerRadius > 0.0f ? std::clamp(circleWidth / innerRadius, 0.0f, 1.0f) : 1.0f;
    const float taper = 2.0f + 28.0f * widthRatio;
    const int first = static_cast<int>(2 * c);
    const int last = first - 2;
    const float rIn = InnerRadiusNow();
    const float rOut = OuterRadiusNow();

    allVertices[first] = OnCircle(rIn, internalStartAngle - taper);
    allVertices[first + 1] = OnCircle(rOut, internalStartAngle - taper);
    allVertices[first + 2] = OnCircle(rIn, internalEndAngle + taper);
    allVertices[first + 3] = OnCircle(rOut, internalEndAngle + taper);
    allUVs[first] = uvOne + kCapUVShift;
    allUVs[first + 1] = uvTwo + kCapUVShift;
    allUVs[first + 2] = uvOne + kCapUVShift;
    allUVs[first + 3] = uvTwo + kCapUVShift;

    SetQuad(allTriangles, 6 * c - 6, {last, last + 1, first + 3, last, first + 3, first + 2});
    SetQuad(allTriangles, 6 * c, {first, first + 1, 0, first + 1, 1, 0});
}

void BuildCircleMesh::SetRendererShown(bool shown) {
    if (auto* renderer = GetComponent<MeshRenderer>()) {
        renderer->SetEnabled(shown);
    }
}

void BuildCircleMesh::Fields(FieldVisitor& v) {
    v.Count("elements", elements, kMaxElements);
    v.Field("startAngle", startAngle);
    v.Field("endAngle", endAngle);
    v.Field("innerRadius", innerRadius);
    v.Field("circleWidth", circleWidth);
    v.Field("addCaps", addCaps);
    v.Field("uv1", uv1);
    v.Field("uv2", uv2);
    v.Field("mesh", mesh);
    v.Field("createNewMeshInAwake", createNewMeshInAwake);
    v.Field("generateNormals", generateNormals);
    v.Field("innerSinTime", innerSinTime);
    v.Field("outerSinTime", outerSinTime);
    v.Field("fullCircle", fullCircle);
    v.Field("count", count);
}
