// game/player/PlayerSpawn.cpp
#include "game/player/PlayerSpawn.h"

#include "game/flow/Parameters.h"
#include "game/player/PlayerScript.h"
#include "platform/engine/Engine.h"

// Runs the launch countdown. Spawn draws a random delay, stores the release moment and shows the
// ball; Tick then spins this object until that moment, releases the ball and destroys the object.
// The ball is looked up at each use, and a missing one is skipped.
PlayerScript* PlayerSpawn::Ball() const {
    return GetObject().GetComponentInChildren<PlayerScript>(true);
}

void PlayerSpawn::Spawn() {
    startTime = GetTime().Seconds();
    const float spin = GetRandom().Range(Parameters::minSpawnTime, Parameters::maxSpawnTime);
    // Tick never reads this value in seconds; the release is decided by releaseTicks alone.
    spawnTime = startTime + spin;
    releaseTicks = GetTime().GameTicks() + Time::ToTicks(spin);
    if (PlayerScript* ball = Ball()) {
        ball->Ready();
    }
}

void PlayerSpawn::Tick() {
    if (releaseTicks < 0) {
        return;
    }
    if (GetTime().GameTicks() >= releaseTicks) {
        if (PlayerScript* ball = Ball()) {
            ball->Spawned();
        }
        GetScene().Destroy(GetObject());
        return;
    }
    GetTransform().Rotate(Vector3::Up(), rotationSpeed * GetTime().DeltaTime(), Space::Self);
    rotationSpeed += 2.0f; // per frame, not per second: the spin keeps speeding up while paused
}

void PlayerSpawn::Fields(FieldVisitor& v) {
    v.Field("startTime", startTime);
    v.Field("rotationSpeed", rotationSpeed);
    v.Field("spawnTime", spawnTime);
}
