// game/hazards/TimedDestroy.cpp
#include "game/hazards/TimedDestroy.h"

#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

// Schedules the removal once, at start, so no per-frame countdown is needed.
void TimedDestroy::Start() {
    GetScene().Destroy(GetObject(), lifetime);
}
