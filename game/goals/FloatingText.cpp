// game/goals/FloatingText.cpp — nothing happens here during play; the text's look is the
// template's.
#include "game/goals/FloatingText.h"
