// game/goals/GoalPiece.cpp
#include "game/goals/GoalPiece.h"

#include "platform/Collider.h"
#include "platform/Engine.h"

void GoalPiece::Start() {
    Collider* ball = player ? player->GetComponent<Collider>() : nullptr;
    Collider* own = GetComponent<Collider>();
    if (ball && own) {
        GetEngine().GetPhysics().IgnoreCollision(*ball, *own);
    }
}

void GoalPiece::Fields(FieldVisitor& v) {
    v.Field("player", player);
}
