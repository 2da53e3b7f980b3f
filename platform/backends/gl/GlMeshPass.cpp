// platform/backends/gl/GlMeshPass.cpp
#include "platform/backends/gl/GlMeshPass.h"

#include "platform/backends/gl/GlApi.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/backends/gl/DrawnColor.h"
#include "platform/backends/gl/GlShaders.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"

namespace {
// Sorts the visible renderers into groups that share a mesh, a shading and a blended flag, then
// draws each group with one instanced call. Draw fills the groups, orders them, binds each mesh
// through the cache and streams the group's instance floats into one shared buffer. The numbers of
// this enum serve twice, as part of the group key and as the uShading value sent to the shader, so
// changing one here means changing the shader too. A current context is needed from construction
// to destruction.
enum class Shading { Lit = 0, Unlit = 1, Additive = 2 };

// 16 + 4 + 4 floats. The slots written in MakeInstance and the six four-float attributes set in
// Draw both depend on this layout.
constexpr int kInstanceFloats = 24; // model matrix, colour, emission
const Vector3 kLightDirection = Vector3(0.35f, 0.85f, -0.4f).Normalized();

// The match is exact and case-sensitive; any other name, the empty one included, is drawn lit.
Shading ShadingOf(const Material& material) {
    if (material.shader == "unlit") {
        return Shading::Unlit;
    }
    if (material.shader == "additive") {
        return Shading::Additive;
    }
    return Shading::Lit;
}

// Only `data` goes to the GPU; `distance` stays behind for sorting.
struct Instance {
    float data[kInstanceFloats];
    float distance; // from the camera, for back-to-front order
};

struct Group {
    const Mesh* mesh = nullptr;
    Shading shading = Shading::Lit;
    bool blended = false;
    std::vector<Instance> instances;
    float farthest = 0.0f;
};

Instance MakeInstance(const MeshRenderer& r, const Color& color, const Vector3& cameraPosition) {
    // The zero fill matters: a material without an emission colour leaves slots 20 to 22 at zero,
    // and slot 23 is padding that nothing writes.
    Instance instance{};
    const Transform& t = r.GetTransform();
    const Matrix4 model = t.LocalToWorldMatrix();
    std::copy(std::begin(model.m), std::end(model.m), instance.data);
    instance.data[16] = color.r;
    instance.data[17] = color.g;
    instance.data[18] = color.b;
    instance.data[19] = color.a;
    const auto emission = r.material.colors.find("_EmissionColor");
    if (emission != r.material.colors.end()) {
        instance.data[20] = emission->second.r;
        instance.data[21] = emission->second.g;
        instance.data[22] = emission->second.b;
    }
    // Measured from the object's position, not from the nearest point of its mesh.
    instance.distance = Vector3::Distance(t.Position(), cameraPosition);
    return instance;
}
} // namespace

// The program is built before the buffer is made, so a GlError from the shader leaves no buffer
// behind, which matters because the destructor would not run.
GlMeshPass::GlMeshPass(bool es) : program(MeshShader(), es) {
    glGenBuffers(1, &instanceBuffer);
}

GlMeshPass::~GlMeshPass() {
    glDeleteBuffers(1, &instanceBuffer);
}

int GlMeshPass::Draw(const std::vector<MeshRenderer*>& visible, const GlView& view) {
    std::map<std::tuple<const Mesh*, int, bool>, Group> groups;
    for (const MeshRenderer* r : visible) {
        const Mesh* mesh = r->GetMesh();
        if (!mesh) {
            continue;
        }
        const Color color = DrawnColor(r->material.GetColor("_Color"));
        const Shading shading = ShadingOf(r->material);
        // Additive counts as blended even at full alpha. The flag is part of the key, so 1000
        // opaque cubes and 3 translucent ones of the same lit mesh form two groups and cost two
        // draw calls.
        const bool blended = shading == Shading::Additive || IsTranslucent(color);
        Group& g = groups[{mesh, int(shading), blended}];
        g.mesh = mesh;
        g.shading = shading;
        g.blended = blended;
        g.instances.push_back(MakeInstance(*r, color, view.cameraPosition));
        g.farthest = std::max(g.farthest, g.instances.back().distance);
    }

    std::vector<Group*> order;
    for (auto& [key, group] : groups) {
        // Pointers into the map stay valid because its nodes do not move and nothing is inserted
        // after this point.
        order.push_back(&group);
    }
    // opaque first; then what blends, the farthest group first and far instances first within it
    std::stable_sort(order.begin(), order.end(), [](const Group* a, const Group* b) {
        if (a->blended != b->blended) {
            return !a->blended;
        }
        // Two opaque groups compare as equal both ways, so the stable sort leaves them in map
        // order. Blended groups with farthest distances 7 and 12 are drawn 12 first.
        return a->blended && a->farthest > b->farthest;
    });

    program.Use();
    glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, view.viewProjection.m);
    glUniform3f(program.Uniform("uCameraPosition"), view.cameraPosition.x, view.cameraPosition.y,
                view.cameraPosition.z);
    glUniform3f(program.Uniform("uLightDirection"), kLightDirection.x, kLightDirection.y, kLightDirection.z);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    int drawCalls = 0;
    for (Group* g : order) {
        // Bind leaves the mesh's vertex array bound, and the instance attributes set below are
        // recorded in it. A mesh that cannot be drawn gives null and its group is skipped.
        const GlMeshCache::Entry* entry = meshes.Bind(*g->mesh, view.frame);
        if (!entry) {
            continue;
        }
        if (g->blended) {
            std::stable_sort(g->instances.begin(), g->instances.end(),
                             [](const Instance& a, const Instance& b) { return a.distance > b.distance; });
            glEnable(GL_BLEND);
            // Blended shapes are still hidden by opaque ones in front, but they write no depth and
            // so do not hide each other.
            glDepthMask(GL_FALSE);
            if (g->shading == Shading::Additive) {
                glBlendFunc(GL_ONE, GL_ONE);
            } else {
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            // A blended shape shows its front faces only, so a closed one is one layer (a
            // flattened cylinder's two caps do not glow twice). Front faces wind clockwise on the
            // screen: the camera's flip of Z mirrors them.
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            glDisable(GL_CULL_FACE); // opaque open shapes (discs, rings) show from both sides
        }
        glUniform1i(program.Uniform("uShading"), int(g->shading));

        std::vector<float> data;
        data.reserve(g->instances.size() * kInstanceFloats);
        for (const Instance& i : g->instances) {
            data.insert(data.end(), std::begin(i.data), std::end(i.data));
        }
        // This must be bound before the loop, since glVertexAttribPointer captures the buffer
        // bound at that moment. glBufferData replaces the whole content for each group, so one
        // buffer serves them all.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STREAM_DRAW);
        const GLsizei stride = kInstanceFloats * sizeof(float);
        for (int column = 0; column < 6; ++column) {
            // Column 0 is location 3 at byte 0 and column 5 is location 8 at byte 80, within a
            // stride of 96 bytes. The divisor of 1 advances them once per instance instead of once
            // per vertex.
            const GLuint location = 3 + column; // four model columns, colour, emission
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(column * 4 * sizeof(float)));
            glVertexAttribDivisor(location, 1);
        }
        glDrawElementsInstanced(GL_TRIANGLES, entry->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(g->instances.size()));
        ++drawCalls;
    }
    // The last group may have been a blended one, so its state is undone for the passes that
    // follow. The depth test stays on.
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    // Swept after the loop, when the meshes of this frame have already been bound with its number.
    meshes.Sweep(view.frame);
    return drawCalls;
}
