// game/goals/TargetIndicator.cpp
#include "game/goals/TargetIndicator.h"

#include "game/goals/GoalManager.h"
#include "game/goals/NormalGoal.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"

// Picks the nearest living normal goal on each tick and turns this object towards it. FindTarget
// must run before the aiming, as it refreshes targetPostition and shows or hides the arrow.
// Without a target the last position is kept, so the object goes on aiming there while hidden.
void TargetIndicator::Tick() {
    FindTarget();
    GetTransform().LookAt(targetPostition, Vector3::Up());
    // LookAt sets the whole orientation afresh, so the quarter turn has to follow it on each tick.
    GetTransform().Rotate(Vector3(0.0f, -90.0f, 0.0f), Space::Self);
}

void TargetIndicator::FindTarget() {
    Object* best = nullptr;
    if (goalManager) {
        const Vector3 here = GetTransform().Position();
        for (const Ref<Object>& goal : goalManager->GetAllGoals()) {
            const NormalGoal* normal = goal ? goal->GetComponent<NormalGoal>() : nullptr;
            // A dead goal's object lingers for kRemoveDelay, so its alive flag is checked as well.
            if (!normal || !normal->alive) {
                continue;
            }
            // The comparison is strict, so the earlier goal wins a tie: distances 5, 3 and 3
            // choose the second.
            if (!best || Vector3::Distance(here, goal->GetTransform().Position()) <
                             Vector3::Distance(here, best->GetTransform().Position())) {
                best = goal.Get();
            }
        }
    }
    MeshRenderer* arrow = GetObject().GetComponentInChildren<MeshRenderer>(true);
    if (!best) {
        if (arrow) {
            arrow->SetEnabled(false);
        }
        return;
    }
    targetPostition = best->GetTransform().Position();
    if (arrow) {
        arrow->SetEnabled(true);
    }
}

void TargetIndicator::Fields(FieldVisitor& v) {
    v.Field("goalManager", goalManager);
    v.Field("targetPostition", targetPostition);
}
