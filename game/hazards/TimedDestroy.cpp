// game/hazards/TimedDestroy.cpp
#include "game/hazards/TimedDestroy.h"

#include "platform/Object.h"
#include "platform/Scene.h"

void TimedDestroy::Start() {
    GetScene().Destroy(GetObject(), lifetime);
}
