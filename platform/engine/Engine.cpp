// platform/engine/Engine.cpp — the fixed frame order.
#include "platform/engine/Engine.h"

#include <chrono>

#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsBackend.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/AdsClient.h"
#include "platform/services/LeaderboardClient.h"
#include "platform/services/MemorySettingsStore.h"
#include "platform/services/NullAds.h"
#include "platform/services/NullLeaderboard.h"
#include "platform/ui/UISystem.h"

// Creates the services and drives each frame through them in a fixed order. In-memory settings and
// null clients stand in from the start, so the getters have something to refer to before the host
// sets its own. RunFrame moves the clocks first, and every later step reads them. A scene load
// asked for during a frame waits in pendingLoad until EndOfFrame, so that frame finishes on the
// old scene.
Engine::Engine(std::unique_ptr<PhysicsBackend> physicsBackend)
    : physics(std::make_unique<Physics>(std::move(physicsBackend))), scene(std::make_unique<Scene>(*this)),
      audio(std::make_unique<AudioSystem>()), ui(std::make_unique<UISystem>()),
      render(std::make_unique<RenderSystem>()), settings(std::make_unique<MemorySettingsStore>()),
      leaderboard(std::make_unique<NullLeaderboard>()), ads(std::make_unique<NullAds>()) {}

Engine::~Engine() {
    // The scene goes first: its components still talk to physics, audio and the clients.
    scene.reset();
    // Left to member order, audio, the clients and other services would be freed before the scene
    // and the scheduler; pending calls are dropped here while those still exist.
    scheduler.Clear();
}

void Engine::SetSettings(std::unique_ptr<SettingsStore> store) {
    settings = std::move(store);
}

void Engine::SetLeaderboard(std::unique_ptr<LeaderboardClient> client) {
    leaderboard = std::move(client);
}

void Engine::SetAds(std::unique_ptr<AdsClient> client) {
    ads = std::move(client);
}

void Engine::LoadScene(int index) {
    // Only the last request in a frame counts, and a negative index loads nothing.
    pendingLoad = index;
}

void Engine::LoadSceneNow(int index) {
    scene->Clear();
    // A game ended while frozen starts the next one running.
    time.SetTimeScale(1.0f);
    scene->SetLoading(true);
    if (sceneBuilder) {
        sceneBuilder(*this, index);
    }
    scene->SetLoading(false);
    ++sceneLoads;
    // Runs after the builder has returned, so creation steps find the whole scene in place.
    scene->AwakeAll();
}

void Engine::RunFrame(std::int64_t realFrameTicks) {
    time.BeginFrame(realFrameTicks);
    audio->SetClock(time.RealTicks());

    // 1. start steps
    scene->RunPendingStarts();

    // 2. input: a modal overlay takes the press and the back key before the game sees them
    input.BeginFrame();
    if (leaderboard->OverlayOpen() || ads->OverlayOpen()) {
        if (input.PointerDown() || input.BackDown()) {
            AdsClient& a = *ads;
            LeaderboardClient& l = *leaderboard;
            // With both overlays open the ad takes the input, and back wins over a press in the
            // same frame.
            if (a.OverlayOpen()) {
                input.BackDown() ? a.OverlayBack() : a.OverlayPress();
            } else {
                input.BackDown() ? l.OverlayBack() : l.OverlayPress();
            }
        }
        input.Swallow();
        input.SetPointerOverUI(true);
    } else {
        // Unscaled time keeps the UI moving while the time scale is 0.
        ui->BeginFrame(*scene, input, time.UnscaledDeltaTicks());
    }

    // 3. physics
    RunPhysics();

    // 4. frame ticks
    scene->RunPhase(Scene::Phase::Tick);

    // 5. routines and delayed calls; service answers arrive here too
    leaderboard->Update(time.RealTicks());
    ads->Update(time.RealTicks());
    // Comes after the service updates, so a zero-delay call requested by an answer can still run
    // this frame; a routine started there resumes in a later one.
    scheduler.RunDue(time);

    // 6. late ticks
    scene->RunPhase(Scene::Phase::LateTick);

    // 7. draw
    render->Frame(*this);

    // 8. end of frame
    EndOfFrame();
    if (afterFrame) {
        afterFrame(*this);
    }
}

void Engine::RunPhysics() {
    // Leftover time carries over: frames of 20000 ticks against steps of 12000 run 1, 2 and 2
    // steps, then repeat.
    const int steps = time.TakePhysicsSteps();
    lastPhysicsSteps = steps;
    lastPhysicsSeconds = 0.0;
    for (int i = 0; i < steps; ++i) {
        scene->RunPhase(Scene::Phase::PhysicsTick);
        const auto start = std::chrono::steady_clock::now();
        // Must follow the physics ticks, so that what they moved is part of this step.
        physics->SyncTransforms();
        physics->Step();
        lastPhysicsSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        DeliverContacts();
    }
}

void Engine::DeliverContacts() {
    for (const ContactEvent& e : physics->TakeEvents()) {
        const auto deliver = [&](HandleId selfId, HandleId otherId) {
            // Looked up by id for each delivery, since an earlier hook may have destroyed the
            // collider; a dead id ends as null.
            auto* self = dynamic_cast<Collider*>(Handled::Resolve(selfId));
            auto* other = dynamic_cast<Collider*>(Handled::Resolve(otherId));
            // an earlier handler in this batch may have switched either side off
            if (!self || !other || !self->IsActiveAndEnabled() || !other->IsActiveAndEnabled()) {
                return;
            }
            // the hook goes to the object that carries the collider, and to the body's object
            std::vector<Object*> receivers{&self->GetObject()};
            if (Rigidbody* body = self->AttachedRigidbody(); body && &body->GetObject() != receivers[0]) {
                receivers.push_back(&body->GetObject());
            }
            for (Object* receiver : receivers) {
                // The hooks run from a copied list, because one may add components to the object.
                std::vector<Component*> hooks;
                for (const auto& c : receiver->Components()) {
                    hooks.push_back(c.get());
                }
                for (Component* c : hooks) {
                    // Checked again before each call: the previous hook may have destroyed the
                    // other collider or deactivated the receiver.
                    if (!Handled::Resolve(otherId) || !c->IsCreated() || !receiver->ActiveInHierarchy()) {
                        continue;
                    }
                    if (e.kind == ContactEvent::Kind::TriggerEntered) {
                        c->OnTriggerEntered(*other);
                    } else {
                        c->OnCollisionEntered(Collision{other, other->AttachedRigidbody(), e.points});
                    }
                }
            }
        };
        deliver(e.a, e.b);
        deliver(e.b, e.a);
    }
}

void Engine::EndOfFrame() {
    scene->FlushDestroyed();
    // A quit drops any requested load.
    if (quitRequested) {
        return;
    }
    if (pendingLoad >= 0) {
        const int index = pendingLoad;
        // Reset before loading, so a load requested while the new scene is built stays pending for
        // the next frame's end.
        pendingLoad = -1;
        LoadSceneNow(index);
    }
}

void Engine::Shutdown() {
    if (shutDown) {
        return;
    }
    shutDown = true;
    scene->RunQuitHooks();
    settings->Save();
}
