// game/hazards/StarDeathExplosion.h — the timed bomb: 8 s after it is placed it destroys every
// star within its blast radius and bursts, unless the ball flies into it first.
#pragma once
#include "game/hazards/BaseHazzard.h"

class StarDeathExplosion : public BaseHazzard {
public:
    // cleared when the ball defuses the bomb; the fuse only fires while it is set
    bool shouldBoom = true;

    int minScore() const override { return 10; }
    int spawnFrequency() const override { return 3; }

    // The blast: every star whose collider reaches into the radius dies its own death.
    void DestoryNeighborStars();

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Tick() override;
    void OnTriggerEntered(Collider& other) override;

private:
    Routine SelfDestruct();
    void HideArmedVisual();
};
