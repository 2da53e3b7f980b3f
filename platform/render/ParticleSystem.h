// platform/render/ParticleSystem.h — an emitter: play, stop (with or without clearing), duration and
// colour over lifetime. Particles are simulated in game time, their ages and the emitter's play
// time counted in ticks so that a lifetime ends in the first frame at or past it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Gradient.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

class ParticleSystem : public Component {
public:
    // set in the scene
    double duration = 5.0; // seconds
    bool loop = true;
    bool playOnAwake = true;
    // what a scene file may ask for: at most 10000 particles a second, each living 600 s
    static constexpr float kMaxEmissionRate = 10000.0f;
    static constexpr double kMaxLifetime = 600.0;
    double startLifetime = 1.0; // seconds
    float startSpeed = 1.0f;
    float startSize = 0.3f;
    float emissionRate = 10.0f; // particles per second
    Color startColor = Color::White();
    bool colorOverLifetimeEnabled = false;
    Gradient colorOverLifetime;

    struct Particle {
        Vector3 position;
        Vector3 velocity;
        std::int64_t ageTicks = 0;
        // how far through its life it is, 0 at birth
        float LifeFraction(double lifetime) const;
    };

    void Play();
    // Stops emitting; with `clear` the particles already emitted go too.
    void Stop(bool withChildren = true, bool clear = false);
    void Clear() { particles.clear(); }
    bool IsPlaying() const { return playing; }
    const std::vector<Particle>& Particles() const { return particles; }
    // Moves the simulation on by a frame of that much game time (the render system calls it each
    // frame).
    void Simulate(std::int64_t deltaTicks, float randomUnit);

    void Fields(FieldVisitor& v) override;

protected:
    void OnEnabled() override;

private:
    std::vector<Particle> particles;
    bool playing = false;
    std::int64_t playTicks = 0;
    float emitDebt = 0.0f;
};
