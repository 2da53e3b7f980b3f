// game/player/KillScript.cpp
#include "game/player/KillScript.h"

#include "game/effects/Explosion.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"

// Turns the obstacle to a random whole-degree heading and keeps its collider off until a coroutine
// enables it again two seconds later. After that, an entering object tagged "Player" sets off the
// explosion, if there is one, and is destroyed.
void KillScript::Start() {
    GetTransform().Rotate(Vector3::Up(), static_cast<float>(GetRandom().Range(0, 360)), Space::Self);
    col = GetComponent<Collider>();
    if (col) {
        col->SetEnabled(false);
    }
    StartCoroutine(WaitForSec(2.0));
}

Routine KillScript::WaitForSec(double seconds) {
    co_await Wait(seconds);
    if (col) {
        col->SetEnabled(true);
    }
}

void KillScript::OnTriggerEntered(Collider& other) {
    Object& entering = other.GetObject();
    if (entering.tag != "Player") {
        return;
    }
    if (auto* explosion = GetComponent<Explosion>()) {
        explosion->Explode(Color(0, 0, 0, 1));
    }
    GetScene().Destroy(entering);
}
