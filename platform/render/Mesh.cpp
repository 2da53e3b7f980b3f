// platform/render/Mesh.cpp — the built-in shapes, generated once.
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {
// Builds the named shapes as lists of vertices, normals, texture coordinates and triangle indices,
// and shares each finished one. Primitive looks in its static map first; on a miss Make picks the
// builder by name, and the result gets its name and bounds before it is stored. The builders
// append to the mesh they are filling, so indices are offset by the vertex count at that moment.
constexpr float kPi = 3.14159265358979323846f;

// The corners go round the face in order, and that order decides the winding. Each call adds four
// vertices of its own, so neighbouring faces share none and keep their separate flat normals.
void AddQuad(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
    const int base = static_cast<int>(m.vertices.size());
    for (const Vector3& v : {a, b, c, d}) {
        m.vertices.push_back(v);
        m.normals.push_back(n);
    }
    m.uv.insert(m.uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Split along the diagonal from a to c: with four vertices already present, base is 4 and the
    // triangles are 4, 5, 6 and 4, 6, 7.
    m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

std::shared_ptr<Mesh> MakeCube() {
    auto m = std::make_shared<Mesh>();
    const float h = 0.5f;
    // Six faces of four corners make 24 vertices and 36 indices; eight shared corners could not
    // carry three normals each.
    AddQuad(*m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    AddQuad(*m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    AddQuad(*m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    AddQuad(*m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    AddQuad(*m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    AddQuad(*m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    return m;
}

// A UV sphere of the given radius whose two halves are pushed apart by `stretch` along y.
std::shared_ptr<Mesh> MakeRoundShape(float radius, float stretch) {
    auto m = std::make_shared<Mesh>();
    const int rings = 12;
    const int segments = 20;
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * r / rings;
        // Runs to `segments` inclusive: the last column repeats the first one's place but has u =
        // 1 instead of 0, so a texture closes at the seam. That makes 13 * 21 = 273 vertices.
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2.0f * kPi * s / segments;
            const Vector3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            // A ring moves as a whole, so the band between the last raised ring and the first
            // lowered one stretches into the capsule's side wall. With radius 0.5 and stretch 0.5
            // the poles end at y = 1 and -1.
            const float offset = n.y > 0 ? stretch : -stretch;
            m->vertices.push_back(n * radius + Vector3(0, offset, 0));
            m->normals.push_back(n);
            m->uv.push_back({float(s) / segments, float(r) / rings});
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // A row holds segments + 1 = 21 vertices, so for r = 1, s = 2 a is 23 and b, the
            // vertex below it, is 44.
            const int a = r * (segments + 1) + s;
            const int b = a + segments + 1;
            m->triangles.insert(m->triangles.end(), {a, a + 1, b, b, a + 1, b + 1});
        }
    }
    return m;
}

std::shared_ptr<Mesh> MakeCylinder() {
    auto m = std::make_shared<Mesh>();
    const int segments = 24;
    for (int s = 0; s < segments; ++s) {
        const float a0 = 2.0f * kPi * s / segments;
        const float a1 = 2.0f * kPi * (s + 1) / segments;
        const Vector3 p0(0.5f * std::cos(a0), 0, 0.5f * std::sin(a0));
        const Vector3 p1(0.5f * std::cos(a1), 0, 0.5f * std::sin(a1));
        const Vector3 up(0, 1, 0);
        // The sum of both edge points aims at the middle of the strip, so each of the 24 side
        // strips is shaded flat. One `up` either way makes the cylinder 2 high.
        AddQuad(*m, p1 - up, p0 - up, p0 + up, p1 + up, Vector3(p0.x + p1.x, 0, p0.z + p1.z).Normalized());
        // Taken after AddQuad, so it skips the four side vertices just added.
        const int base = static_cast<int>(m->vertices.size());
        for (const Vector3& v : {up, p0 + up, p1 + up, -up, p1 - up, p0 - up}) {
            m->vertices.push_back(v);
            m->normals.push_back(v.y > 0 ? up : -up);
            m->uv.push_back({0.5f, 0.5f});
        }
        // The first three vertices form the top wedge and the last three the bottom one; their
        // orders differ so that both wind the same way seen from outside.
        m->triangles.insert(m->triangles.end(), {base, base + 2, base + 1, base + 3, base + 5, base + 4});
    }
    return m;
}

std::shared_ptr<Mesh> MakePlane(float size) {
    auto m = std::make_shared<Mesh>();
    const float h = size * 0.5f;
    AddQuad(*m, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h}, {0, 1, 0});
    return m;
}

std::shared_ptr<Mesh> MakeQuad() {
    auto m = std::make_shared<Mesh>();
    AddQuad(*m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    return m;
}

// A flat arrow in the XZ plane pointing along +X, one unit long.
std::shared_ptr<Mesh> MakeArrow() {
    auto m = std::make_shared<Mesh>();
    const Vector3 up(0, 1, 0);
    // The shaft covers x from -0.5 to 0.15 and the head goes on to 0.5, which gives the length of
    // one.
    AddQuad(*m, {-0.5f, 0, -0.08f}, {-0.5f, 0, 0.08f}, {0.15f, 0, 0.08f}, {0.15f, 0, -0.08f}, up);
    const int base = static_cast<int>(m->vertices.size());
    for (const Vector3& v : {Vector3(0.15f, 0, -0.25f), Vector3(0.15f, 0, 0.25f), Vector3(0.5f, 0, 0)}) {
        m->vertices.push_back(v);
        m->normals.push_back(up);
        m->uv.push_back({0.5f, 0.5f});
    }
    m->triangles.insert(m->triangles.end(), {base, base + 1, base + 2});
    return m;
}

std::shared_ptr<Mesh> Make(const std::string& shape) {
    if (shape == "cube") {
        return MakeCube();
    }
    if (shape == "sphere") {
        return MakeRoundShape(0.5f, 0.0f);
    }
    if (shape == "capsule") {
        return MakeRoundShape(0.5f, 0.5f);
    }
    if (shape == "cylinder") {
        return MakeCylinder();
    }
    if (shape == "plane") {
        return MakePlane(10.0f);
    }
    if (shape == "quad") {
        return MakeQuad();
    }
    if (shape == "arrow") {
        return MakeArrow();
    }
    // An unknown name gives null; Primitive returns it without storing it, so callers must check.
    return nullptr;
}
} // namespace

// The name stays. The version rises, so anyone comparing Version sees that the contents went.
void Mesh::Clear() {
    vertices.clear();
    uv.clear();
    triangles.clear();
    normals.clear();
    bounds = {};
    MarkChanged();
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    // Starts from a real vertex, not from zero, so a mesh away from the origin does not get bounds
    // reaching back to it.
    Vector3 lo = vertices.front();
    Vector3 hi = vertices.front();
    for (const Vector3& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // Stored as centre and full size: x from -1 to 3 gives centre 1 and size 4.
    bounds = {(lo + hi) * 0.5f, hi - lo};
}

std::shared_ptr<Mesh> Mesh::Primitive(const std::string& shape) {
    // The map holds a reference to each shape until the program ends, and callers get the same
    // mesh, so changing it changes it for all its users.
    static std::map<std::string, std::shared_ptr<Mesh>> made;
    if (auto it = made.find(shape); it != made.end()) {
        return it->second;
    }
    std::shared_ptr<Mesh> mesh = Make(shape);
    if (mesh) {
        mesh->name = shape;
        mesh->RecalculateBounds();
        made[shape] = mesh;
    }
    return mesh;
}
