// platform/render/ParticleSystem.cpp
#include "platform/render/ParticleSystem.h"

#include <cmath>

#include "platform/scene/Object.h"

void ParticleSystem::OnEnabled() {
    if (playOnAwake && !playing) {
        Play();
    }
}

void ParticleSystem::Play() {
    playing = true;
    playTime = 0.0f;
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
                ps->Stop(false, clear);
            }
        }
    }
}

void ParticleSystem::Simulate(float dt, float randomUnit) {
    for (Particle& p : particles) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles, [this](const Particle& p) { return p.age >= startLifetime; });
    if (!playing) {
        return;
    }
    playTime += dt;
    if (!loop && playTime >= duration) {
        playing = false;
        return;
    }
    emitDebt += emissionRate * dt;
    const Vector3 origin = GetTransform().Position();
    while (emitDebt >= 1.0f && particles.size() < 1000) {
        emitDebt -= 1.0f;
        const float angle = randomUnit * 6.2831853f + float(particles.size());
        particles.push_back({origin, Vector3(std::cos(angle), 0.6f, std::sin(angle)) * startSpeed, 0.0f});
    }
}

void ParticleSystem::Fields(FieldVisitor& v) {
    v.Field("duration", duration);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
    v.Limited("startLifetime", startLifetime, 0.0f, kMaxLifetime);
    v.Field("startSpeed", startSpeed);
    v.Field("startSize", startSize);
    v.Limited("emissionRate", emissionRate, 0.0f, kMaxEmissionRate);
    v.Field("startColor", startColor);
    v.Field("colorOverLifetimeEnabled", colorOverLifetimeEnabled);
    v.Field("colorOverLifetime", colorOverLifetime);
    bool isPlaying = playing; // shown in dumps, not read back
    v.Field("isPlaying", isPlaying);
}
