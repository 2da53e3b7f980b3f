// platform/backends/gl/GlParticlePass.h — the particles of every emitter as soft discs
// facing the camera, coloured by their start colour and colour over lifetime; one draw call.
#pragma once
#include <vector>

#include "platform/backends/gl/GlProgram.h"

class ParticleSystem;
struct GlView;

class GlParticlePass {
public:
    explicit GlParticlePass(bool es);
    ~GlParticlePass();
    GlParticlePass(const GlParticlePass&) = delete;
    GlParticlePass& operator=(const GlParticlePass&) = delete;

    int Draw(const std::vector<ParticleSystem*>& emitters, const GlView& view);

private:
    GlProgram program;
    unsigned vertexArray = 0;
    unsigned cornerBuffer = 0;
    unsigned instanceBuffer = 0;
};
