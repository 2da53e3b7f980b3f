// platform/render/ParticleSystem.h — an emitter: play, stop (with or without clearing), duration and
// colour over lifetime. Particles are simulated in game time.
#pragma once
#include <vector>

#include "platform/core/Gradient.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

class ParticleSystem : public Component {
public:
    // set in the scene
    float duration = 5.0f;
    bool loop = true;
    bool playOnAwake = true;
    // what a scene file may ask for: at most 10000 particles a second, each living 600 s
    static constexpr float kMaxEmissionRate = 10000.0f;
    static constexpr float kMaxLifetime = 600.0f;
    float startLifetime = 1.0f;
    float startSpeed = 1.0f;
    float startSize = 0.3f;
    float emissionRate = 10.0f; // particles per second
    Color startColor = Color::White();
    bool colorOverLifetimeEnabled = false;
    Gradient colorOverLifetime;

    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age = 0.0f;
    };

    void Play();
    // Stops emitting; with `clear` the particles already emitted go too.
    void Stop(bool withChildren = true, bool clear = false);
    void Clear() { particles.clear(); }
    bool IsPlaying() const { return playing; }
    const std::vector<Particle>& Particles() const { return particles; }
    // Moves the simulation on (the render system calls it each frame).
    void Simulate(float dt, float randomUnit);

    void Fields(FieldVisitor& v) override;

protected:
    void OnEnabled() override;

private:
    std::vector<Particle> particles;
    bool playing = false;
    float playTime = 0.0f;
    float emitDebt = 0.0f;
};
