// game/player/PlayerSpawn.h — shows the ball, spins it faster and faster for 2 to 4 seconds,
// then releases it and removes itself.
#pragma once
#include <cstdint>

#include "platform/scene/Behaviour.h"

class PlayerScript;

class PlayerSpawn : public Behaviour {
public:
    void Spawn();

    void Fields(FieldVisitor& v) override;

protected:
    void Tick() override;

private:
    PlayerScript* Ball() const;

    float startTime = -1.0f;
    float rotationSpeed = 40.0f;
    float spawnTime = 0.0f;
    std::int64_t releaseTicks = -1; // game time of the release, exact; -1 until Spawn
};
