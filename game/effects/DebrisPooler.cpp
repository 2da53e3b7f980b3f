// game/effects/DebrisPooler.cpp
#include "game/effects/DebrisPooler.h"

#include "platform/engine/Engine.h"
#include "platform/physics/Rigidbody.h"

// Fills a fixed pool with inactive cubes and keeps no list of loans: being inactive in the
// hierarchy is what makes a cube free. A caller takes one by activating it and returns it by
// switching it off.
void DebrisPooler::Create() {
    instance = this;
}

void DebrisPooler::Start() {
    Object* bits = GetObject().FindChild("DebrisBits");
    pooledObjects.clear();
    if (!objectToPool) {
        return;
    }
    // A negative amount is raised to 0 first, as the cast would turn it into a huge size.
    pooledObjects.reserve(static_cast<std::size_t>(std::max(amountToPool, 0)));
    for (int i = 0; i < amountToPool; ++i) {
        Object& cube = GetScene().Instantiate(*objectToPool, bits ? bits : &GetObject());
        cube.SetActive(false);
        if (auto* body = cube.GetComponent<Rigidbody>()) {
            body->solverIterations = 1;
            body->solverVelocityIterations = 1;
        }
        pooledObjects.push_back(cube);
    }
}

// Nothing is reserved here: repeated calls return the same cube until the caller activates it.
// Empty references are skipped.
Object* DebrisPooler::GetPooledObject() const {
    if (!playerSaysYehaw) {
        return nullptr;
    }
    for (const Ref<Object>& cube : pooledObjects) {
        if (cube && !cube->ActiveInHierarchy()) {
            return cube.Get();
        }
    }
    return nullptr;
}

void DebrisPooler::Fields(FieldVisitor& v) {
    v.Copied("objectToPool", objectToPool);
    v.Count("amountToPool", amountToPool, kMaxPooled);
    v.Field("playerSaysYehaw", playerSaysYehaw);
}
