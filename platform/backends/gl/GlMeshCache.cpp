// platform/backends/gl/GlMeshCache.cpp
#include "platform/backends/gl/GlMeshCache.h"

#include "platform/backends/gl/GlApi.h"

#include <vector>

#include "platform/render/Mesh.h"

namespace {
// Keeps a GPU copy of meshes, keyed by their address, and drops copies that go unused. Bind is the
// way in: it compares the entry with the mesh, uploads again on a difference, stamps the frame
// number and leaves the vertex array bound for drawing. Sweep compares those stamps with its own
// frame number, so both must be given the same counter. The GL context has to be current
// throughout, also when the cache is destroyed.
constexpr long long kUnusedFrames = 300; // ten seconds at 30 frames per second
constexpr int kVertexFloats = 8;         // position, normal, uv
} // namespace

GlMeshCache::~GlMeshCache() {
    for (auto& [mesh, entry] : entries) {
        Free(entry);
    }
}

// A change to vertex data that leaves the version, both counts and the name alike goes unnoticed,
// and the old buffers stay in use.
bool GlMeshCache::Matches(const Entry& e, const Mesh& mesh) {
    // The address alone could belong to a new mesh where a freed one was.
    return e.version == mesh.Version() && e.vertexCount == mesh.vertices.size() &&
           e.triangleCount == mesh.triangles.size() && e.name == mesh.name;
}

void GlMeshCache::Free(Entry& e) {
    if (e.vertexArray) {
        glDeleteVertexArrays(1, &e.vertexArray);
        glDeleteBuffers(1, &e.vertexBuffer);
        glDeleteBuffers(1, &e.indexBuffer);
    }
    e.vertexArray = e.vertexBuffer = e.indexBuffer = 0;
}

bool GlMeshCache::Upload(Entry& e, const Mesh& mesh) {
    // The identity is recorded before the checks, so a mesh that fails them matches next time and
    // is not examined again until it changes.
    e.version = mesh.Version();
    e.vertexCount = mesh.vertices.size();
    e.triangleCount = mesh.triangles.size();
    e.name = mesh.name;
    e.indexCount = 0;
    const std::size_t count = mesh.vertices.size();
    // One index out of range rejects the whole mesh, since the GPU would otherwise read outside
    // the vertex buffer.
    for (const int index : mesh.triangles) {
        if (index < 0 || static_cast<std::size_t>(index) >= count) {
            return false;
        }
    }
    if (count == 0 || mesh.triangles.size() < 3) {
        return false;
    }
    std::vector<float> data;
    data.reserve(count * kVertexFloats);
    for (std::size_t i = 0; i < count; ++i) {
        const Vector3& p = mesh.vertices[i];
        // Normals and uv may be shorter than the vertices; the gaps are filled so that each vertex
        // still takes eight floats.
        const Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3::Zero();
        const Vector2 uv = i < mesh.uv.size() ? mesh.uv[i] : Vector2();
        data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    if (!e.vertexArray) {
        glGenVertexArrays(1, &e.vertexArray);
        glGenBuffers(1, &e.vertexBuffer);
        glGenBuffers(1, &e.indexBuffer);
    }
    // The vertex array must be bound first, as it records the attribute layout and the index
    // buffer set below.
    glBindVertexArray(e.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, e.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    // 8 floats of 4 bytes make a stride of 32, with the normal at byte 12 and the uv at byte 24.
    const GLsizei stride = kVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.indexBuffer);
    // Drops an incomplete last triangle: 7 indices become 6.
    const std::vector<GLuint> indices(mesh.triangles.begin(),
                                      mesh.triangles.begin() + (mesh.triangles.size() / 3) * 3);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    e.indexCount = static_cast<int>(indices.size());
    return true;
}

const GlMeshCache::Entry* GlMeshCache::Bind(const Mesh& mesh, long long frame) {
    Entry& e = entries[&mesh];
    if (!Matches(e, mesh) && !Upload(e, mesh)) {
        // Buffers from an earlier good upload may remain, but a zero count keeps them from being
        // drawn.
        e.indexCount = 0;
    }
    e.lastUsed = frame;
    if (e.indexCount == 0) {
        return nullptr;
    }
    glBindVertexArray(e.vertexArray);
    return &e;
}

void GlMeshCache::Sweep(long long frame) {
    for (auto it = entries.begin(); it != entries.end();) {
        // An entry last used in frame 100 survives a sweep at 400 and goes at 401.
        if (frame - it->second.lastUsed > kUnusedFrames) {
            Free(it->second);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}
