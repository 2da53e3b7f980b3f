// game/goals/GoalPiece.cpp
#include "game/goals/GoalPiece.h"

#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"

// Asks physics once, at start, to ignore the pair made of the ball's collider and this object's
// own; if either is missing, nothing is changed.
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
