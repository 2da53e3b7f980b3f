// platform/ui/AnimationState.h — one pose of a UI animator: where it moves its rectangle, how
// opaque and large it is, and what selects it (a bool parameter or a trigger).
#pragma once
#include <string>

#include "platform/core/Vector2.h"

struct AnimationState {
    std::string name;
    Vector2 offset;
    float alpha = 1.0f;
    float scale = 1.0f;
    double duration = 0.25; // seconds of real time to blend into this pose (as the scene writes them)
    // chosen by SetBool(boolName, boolValue) when boolName is not empty
    std::string boolName;
    bool boolValue = false;
    // chosen by SetTrigger(trigger) when trigger is not empty
    std::string trigger;
    // played when this state has finished blending (a pulse returns to rest)
    std::string next;
};
