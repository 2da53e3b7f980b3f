// game/goals/Goal.h — a spinning, coloured orb the ball flies through: the base of both goal kinds.
#pragma once
#include "platform/core/Color.h"
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class AudioSource;

class Goal : public Behaviour {
public:
    Color color;
    bool alive = true; // false from the moment the goal dies

    // Plays the hit sound, hides the orb and its glow, bursts into debris in the goal's colour,
    // has the goal manager score it and removes the object 1.5 s later. A goal dies once.
    void GoalDeath();

    void Fields(FieldVisitor& v) override;

    static constexpr float kRemoveDelay = 1.5f;

protected:
    void Setup();
    // The orb's material and the glow's colour over lifetime: white at birth, the colour at
    // mid-life.
    void SetColor(const Color& newcolor);
    // Degrees per second about the goal's own axes.
    void Rotate(int x, int y, int z);

    Ref<AudioSource> source;
};
