// game/effects/Explosion.h — bursts its object into a cube of pooled debris in a colour and
// pushes every nearby body away.
#pragma once
#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"

class Explosion : public Behaviour {
public:
    // set in the scene
    static constexpr int kMaxCubesInRow = 16; // a burst of at most 16 x 16 x 16 cubes
    int cubesInRow = 5;
    float explosionForce = 100.0f;
    float explosionRadius = 6.0f;
    float explosionUpward = 0.8f;

    void Explode(const Color& c);

    void Fields(FieldVisitor& v) override;

protected:
    void Create() override;

private:
    float cubesPivotDistance = 0.0f;
    Vector3 cubesPivot;
};
