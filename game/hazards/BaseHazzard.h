// game/hazards/BaseHazzard.h — what every hazard kind shares: its unlock score and weight, a
// spin that does not depend on the frame rate, and the death sequence.
#pragma once
#include "platform/scene/Behaviour.h"

class BaseHazzard : public Behaviour {
public:
    // read by the kinds and shown in the dump; the death sequence clears it
    bool alive = true;

    // the kind's constants: unlocked above minScore, drawn with weight spawnFrequency
    virtual int minScore() const = 0;
    virtual int spawnFrequency() const = 0;
    int GetSpawnFrequency() const { return spawnFrequency(); }
    // The score must exceed the unlock score; equal is not enough.
    bool IsInScoreRange(int score) const { return minScore() < score; }

    // Spins about the object's own axes; the arguments are degrees per second.
    void Rotate(int x, int y, int z);
    // Sound, collider and renderer off, a black burst, then gone 1.5 s later. Runs once.
    void HazzardDeath();

    void Fields(FieldVisitor& v) override;
};
