// platform/render/ParticleSystem.cpp
#include "platform/render/ParticleSystem.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/scene/Object.h"

// Simulates an emitter in game time, one call to Simulate per frame. Each call ages and moves the
// live particles, drops the expired ones and then, while playing, emits new ones at the object's
// position. Play and Stop only switch emission, so particles already out live on unless cleared.
float ParticleSystem::Particle::LifeFraction(double lifetime) const {
    return static_cast<float>(static_cast<double>(ageTicks) / (lifetime * Time::kTicksPerSecond));
}

void ParticleSystem::OnEnabled() {
    if (playOnAwake && !playing) {
        Play();
    }
}

void ParticleSystem::Play() {
    playing = true;
    // Only the play clock restarts; live particles and the fraction held in emitDebt carry over.
    playTicks = 0;
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    playing = false;
    if (clear) {
        Clear();
    }
    if (withChildren) {
        for (const auto& child : GetObject().Children()) {
            std::vector<ParticleSystem*> below;
            child->GetComponentsInChildren(below, true);
            for (ParticleSystem* ps : below) {
                // Passes false because the list already holds the emitters below this child, so
                // none has to search again.
                ps->Stop(false, clear);
            }
        }
    }
}

void ParticleSystem::Simulate(std::int64_t deltaTicks, float randomUnit) {
    const float dt = static_cast<float>(deltaTicks) / Time::kTicksPerSecond;
    for (Particle& p : particles) {
        p.ageTicks += deltaTicks;
        p.position += p.velocity * dt;
    }
    const std::int64_t lifetimeTicks = Time::ToTicks(startLifetime);
    // Runs before the playing check, so a stopped emitter's particles still expire.
    std::erase_if(particles, [lifetimeTicks](const Particle& p) { return p.ageTicks >= lifetimeTicks; });
    if (!playing) {
        return;
    }
    playTicks += deltaTicks;
    if (!loop && playTicks >= Time::ToTicks(duration)) {
        playing = false;
        return;
    }
    // The debt keeps the fraction between frames: at a rate of 10, a frame of 0.25 s adds 2.5,
    // which emits two particles and leaves 0.5.
    emitDebt += emissionRate * dt;
    const Vector3 origin = GetTransform().Position();
    while (emitDebt >= 1.0f && particles.size() < 1000) {
        emitDebt -= 1.0f;
        // All particles of one frame share randomUnit; adding the current count turns each one
        // radian further than the last, so they fan out.
        const float angle = randomUnit * 6.2831853f + float(particles.size());
        particles.push_back({origin, Vector3(std::cos(angle), 0.6f, std::sin(angle)) * startSpeed, 0});
    }
}

void ParticleSystem::Fields(FieldVisitor& v) {
    v.Field("duration", duration);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
    v.Limited("startLifetime", startLifetime, 0.0, kMaxLifetime);
    v.Field("startSpeed", startSpeed);
    v.Field("startSize", startSize);
    v.Limited("emissionRate", emissionRate, 0.0f, kMaxEmissionRate);
    v.Field("startColor", startColor);
    v.Field("colorOverLifetimeEnabled", colorOverLifetimeEnabled);
    v.Field("colorOverLifetime", colorOverLifetime);
    bool isPlaying = playing; // shown in dumps, not read back
    v.Field("isPlaying", isPlaying);
}
