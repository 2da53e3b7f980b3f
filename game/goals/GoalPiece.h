// game/goals/GoalPiece.h — keeps its object's collider from ever colliding with the ball.
#pragma once
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

class GoalPiece : public Behaviour {
public:
    // set in the scene
    Ref<Object> player;

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
};
