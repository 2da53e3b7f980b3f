// platform/engine/EngineHost.h — the engine as the one who runs it holds it: a runner, a test
// world, a benchmark. Components reach the Engine through their objects; only its host runs its
// frames, shuts it down and feeds it input.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/InputFeed.h"

class EngineHost : public Engine {
public:
    using Engine::Engine;
    using Engine::RunFrame;
    using Engine::Shutdown;

    // Input for the coming frame.
    InputFeed Feed() { return InputFeed(GetInput()); }

    // Pieces of a frame, for tests that step one part of it on its own: the pending start steps,
    // and the physics ticks of one step.
    void RunPendingStarts() { GetScene().RunPendingStarts(); }
    void RunPhysicsTicks() { GetScene().RunPhase(Scene::Phase::PhysicsTick); }
    // One fixed physics step without its ticks: code's changes pushed, the step taken; its
    // contact events wait for the frame loop, or for TakeContacts.
    void StepPhysics() {
        GetPhysics().SyncTransforms();
        GetPhysics().Step();
    }
    std::vector<ContactEvent> TakeContacts() { return GetPhysics().TakeEvents(); }
    // The simulation behind the physics, for benchmarks that set it against bare Bullet.
    PhysicsBackend& GetPhysicsBackend() { return GetPhysics().Backend(); }
};
