// platform/backends/gl/GlMeshCache.h — meshes uploaded to the GPU once and again only when they
// change (a generated disc or ring rebuilt by its component), freed when no longer drawn.
#pragma once
#include <string>
#include <unordered_map>

class Mesh;

class GlMeshCache {
public:
    struct Entry {
        unsigned vertexArray = 0;
        unsigned vertexBuffer = 0;
        unsigned indexBuffer = 0;
        int indexCount = 0;
        // what the upload was made from, to notice a rebuilt mesh
        unsigned version = 0;
        std::size_t vertexCount = 0;
        std::size_t triangleCount = 0;
        std::string name;
        long long lastUsed = 0;
    };

    GlMeshCache() = default;
    ~GlMeshCache();
    GlMeshCache(const GlMeshCache&) = delete;
    GlMeshCache& operator=(const GlMeshCache&) = delete;

    // The GPU copy of the mesh, with its vertex array bound; none for an empty mesh or one whose
    // triangles name vertices it does not have.
    const Entry* Bind(const Mesh& mesh, long long frame);
    // Frees the copies that no frame has drawn for a while.
    void Sweep(long long frame);

private:
    static bool Matches(const Entry& e, const Mesh& mesh);
    static bool Upload(Entry& e, const Mesh& mesh);
    static void Free(Entry& e);

    std::unordered_map<const Mesh*, Entry> entries;
};
