// platform/backends/gl/GlParticlePass.cpp
#include "platform/backends/gl/GlParticlePass.h"

#include "platform/backends/gl/GlApi.h"

#include "platform/backends/gl/DrawnColor.h"
#include "platform/backends/gl/GlShaders.h"
#include "platform/backends/gl/GlView.h"
#include "platform/render/ParticleSystem.h"

namespace {
// Gathers the particles of all given emitters into one float array and draws them with a single
// instanced call, each particle being a square of six vertices. The constructor records the
// attribute layout in a vertex array once, and Draw refills the instance buffer behind it. The
// eight floats must stay the same in the constructor's stride, in the order Draw appends them and
// in its instance count.
constexpr int kInstanceFloats = 8; // centre, size, colour
} // namespace

GlParticlePass::GlParticlePass(bool es) : program(ParticleShader(), es) {
    // Two triangles of a unit square around the origin, sharing the diagonal from (-0.5, -0.5) to
    // (0.5, 0.5).
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &cornerBuffer);
    glGenBuffers(1, &instanceBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Attribute 0 keeps the corner buffer it was given; the pointers set from here on read the
    // instance buffer. Draw later refills that same buffer object, so they stay valid.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    // The colour follows the centre and size, at byte 16 of a 32-byte stride.
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
}

GlParticlePass::~GlParticlePass() {
    glDeleteBuffers(1, &instanceBuffer);
    glDeleteBuffers(1, &cornerBuffer);
    glDeleteVertexArrays(1, &vertexArray);
}

int GlParticlePass::Draw(const std::vector<ParticleSystem*>& emitters, const GlView& view) {
    std::vector<float> data;
    for (const ParticleSystem* ps : emitters) {
        const Color start = DrawnColor(ps->startColor);
        for (const ParticleSystem::Particle& p : ps->Particles()) {
            Color c = start;
            // Without a positive lifetime there is no fraction to evaluate, so the start colour is
            // used alone.
            if (ps->colorOverLifetimeEnabled && ps->startLifetime > 0.0) {
                const Color over =
                    DrawnColor(ps->colorOverLifetime.Evaluate(p.LifeFraction(ps->startLifetime)));
                // The two colours multiply: a start alpha of 0.8 and an over-lifetime alpha of 0.5
                // give 0.4.
                c = {c.r * over.r, c.g * over.g, c.b * over.b, c.a * over.a};
            }
            data.insert(data.end(),
                        {p.position.x, p.position.y, p.position.z, ps->startSize, c.r, c.g, c.b, c.a});
        }
    }
    if (data.empty()) {
        return 0;
    }
    program.Use();
    glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, view.viewProjection.m);
    glUniform3f(program.Uniform("uCameraRight"), view.cameraRight.x, view.cameraRight.y, view.cameraRight.z);
    glUniform3f(program.Uniform("uCameraUp"), view.cameraUp.x, view.cameraUp.y, view.cameraUp.z);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_DEPTH_TEST);
    // Particles are tested against the depth already drawn but write none, so they do not cut each
    // other out. They are drawn in emitter order, unsorted.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // blended rather than added: a dense glow keeps its emitter's colour instead of burning white
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(data.size() / kInstanceFloats));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    return 1;
}
