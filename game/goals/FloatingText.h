// game/goals/FloatingText.h — marks the floating score text shown at a scored goal; the score
// manager writes and places it, and it moves and goes with its goal.
#pragma once
#include "platform/scene/Behaviour.h"

class FloatingText : public Behaviour {};
