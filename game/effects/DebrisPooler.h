// game/effects/DebrisPooler.h — the shared pool of debris cubes, made once at start.
#pragma once
#include <vector>

#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class DebrisPooler : public Behaviour {
public:
    static inline Ref<DebrisPooler> instance; // the last pooler created

    // set in the scene
    Ref<Object> objectToPool;
    static constexpr int kMaxPooled = 5000; // what a scene file may ask for (the game pools 500)
    int amountToPool = 0;
    bool playerSaysYehaw = true; // the player's "explosions" setting

    // The first cube not active in the scene, or none (also while debris is switched off).
    Object* GetPooledObject() const;
    const std::vector<Ref<Object>>& PooledObjects() const { return pooledObjects; }

    void Fields(FieldVisitor& v) override;

protected:
    void Create() override;
    void Start() override;

private:
    std::vector<Ref<Object>> pooledObjects;
};
