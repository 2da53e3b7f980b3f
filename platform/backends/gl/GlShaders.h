// platform/backends/gl/GlShaders.h — the renderer's GLSL, written once in the subset that both
// desktop OpenGL 3.3 core and OpenGL ES 3.0 accept; only the version line differs.
#pragma once
#include <string>
#include <vector>

struct GlShaderSource {
    std::string name;
    std::string vertex; // bodies without a version line
    std::string fragment;
};

// The body with the version line (and default precision) that the context needs.
std::string GlslForContext(const std::string& body, bool es);

// lit, unlit and additive meshes, instanced: one draw per mesh and shading
const GlShaderSource& MeshShader();
// trails: coloured triangles built on the CPU
const GlShaderSource& TrailShader();
// particles: camera-facing soft discs, instanced
const GlShaderSource& ParticleShader();
// the UI and 3D text: rounded rectangles and signed-distance glyphs in one batch
const GlShaderSource& SdfShader();

std::vector<GlShaderSource> AllShaders();
