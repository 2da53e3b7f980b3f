// game/player/KillFloor.cpp
#include "game/player/KillFloor.h"

#include "platform/physics/Collider.h"
#include "platform/scene/Object.h"

// Deactivates, instead of destroying, entering objects on kRecycleLayer; objects on other layers
// are ignored.
void KillFloor::OnTriggerEntered(Collider& other) {
    Object& entering = other.GetObject();
    if (entering.layer == kRecycleLayer) {
        entering.SetActive(false);
    }
}
