// game/goals/GoalPiece.h — keeps its object's collider from ever colliding with the ball.
#pragma once
#include "platform/Behaviour.h"
#include "platform/Object.h"
#include "platform/Ref.h"

class GoalPiece : public Behaviour {
public:
    // set in the scene
    Ref<Object> player;

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
};
