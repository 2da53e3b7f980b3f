// bench/BenchScene.h — the game's own scene set up for the frame benchmarks: loaded on an
// in-memory store with the hints off (a hint freezes the game), a game started and the ball
// released, and the helpers that fill the playfield the way a busy game does.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/Assets.h"
#include "app/GameSetup.h"
#include "game/effects/DebrisPooler.h"
#include "game/effects/Explosion.h"
#include "game/flow/GameManager.h"
#include "game/goals/GoalManager.h"
#include "game/hazards/BaseHazzard.h"
#include "game/hazards/GoalTransporter.h"
#include "game/hazards/HazzardHandler.h"
#include "game/hazards/ProjectileHazzard.h"
#include "game/hazards/StarDeathExplosion.h"
#include "game/player/PlayerScript.h"
#include "game/stars/BodyManager.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/engine/EngineHost.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Object.h"
#include "platform/services/MemorySettingsStore.h"

namespace bench {

// Wall time of a call, in seconds.
template <class F> double Seconds(F&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

class GameScene {
public:
    explicit GameScene(std::unique_ptr<SettingsStore> store = nullptr, unsigned long long seed = 1) {
        engine.GetLog().KeepLines(false);
        engine.GetRandom().Seed(seed);
        if (!store) {
            store = std::make_unique<MemorySettingsStore>();
        }
        store->SetInt("tutorial", 0);
        engine.SetSettings(std::move(store));
        const std::string assets = FindAssetsDir("", "");
        loader = SetUpGame(engine, assets + "/scenes/game.json", assets);
        engine.LoadSceneNow(0);
    }

    EngineHost engine{MakeBulletBackend()};

    // Before the first frame: how many cubes the pool makes when it starts.
    void SetPoolSize(int cubes) { Manager().GetComponent<DebrisPooler>()->amountToPool = cubes; }

    Scene& GetScene() { return engine.GetScene(); }
    Object& Manager() { return *GetScene().Find("GameManager"); }
    template <class T> T& On(const char* name) { return *GetScene().Find(name)->GetComponent<T>(); }
    PlayerScript& Ball() { return *GetScene().FindWithTag("Player")->GetComponent<PlayerScript>(); }

    // Presses play and runs frames until the spawn point lets the ball go.
    void StartPlaying() {
        engine.RunFrame();
        Manager().GetComponent<GameManager>()->StartGame();
        while (!Ball().isPlaying) {
            engine.RunFrame();
        }
    }

    // The ball held still at a point (kinematic), and let go there at a velocity.
    void Hold(const Vector3& at) {
        Object& ball = Ball().GetObject();
        ball.GetComponent<Rigidbody>()->isKinematic = true;
        ball.GetTransform().SetPosition(at);
    }
    void Launch(const Vector3& from, const Vector3& velocity) {
        Object& ball = Ball().GetObject();
        Rigidbody& body = *ball.GetComponent<Rigidbody>();
        body.isKinematic = false;
        ball.GetTransform().SetPosition(from);
        body.SetVelocity(velocity);
    }

    // One burst of 5 x 5 x 5 pooled cubes at a point, pushed apart as a goal's burst is.
    void Burst(const Vector3& at) {
        Object& source = GetScene().CreateObject("Burst");
        source.GetTransform().SetPosition(at);
        Explosion& explosion = source.AddComponent<Explosion>();
        explosion.cubesInRow = 5;
        explosion.explosionForce = 60.0f;
        explosion.explosionRadius = 4.0f;
        explosion.explosionUpward = 0.8f;
        explosion.Explode(Color(0.9f, 0.6f, 0.2f, 1.0f));
        GetScene().Destroy(source);
    }

    // A hazard of one kind (the scheduler's own template) standing at a point.
    template <class Kind> void PlaceHazard(const Vector3& at) {
        for (const Ref<BaseHazzard>& kind : Manager().GetComponent<HazzardHandler>()->hazzards) {
            if (kind && dynamic_cast<Kind*>(kind.Get())) {
                GetScene().Instantiate(kind->GetObject(), at, Quaternion::Identity(), &Manager());
                return;
            }
        }
    }

    // A star dropped where the ground was tapped.
    void PlaceStar(const Vector3& groundPoint) {
        RaycastHit hit;
        hit.point = groundPoint;
        On<BodyManager>("BodyManager").SpawnStar(hit);
    }

    void PlaceGoal() { Manager().GetComponent<GoalManager>()->SpawnGoal(); }

    std::size_t Count(const char* tag) { return GetScene().FindObjectsWithTag(tag).size(); }

    std::size_t ActiveDebris() {
        std::size_t count = 0;
        for (const auto& cube : GetScene().Find("DebrisBits")->Children()) {
            count += cube->ActiveSelf() ? 1 : 0;
        }
        return count;
    }

private:
    std::shared_ptr<SceneLoader> loader;
};

// A busy moment of a game, built the same way every time (same seed): the ball in play, five
// stars, five goals, a bomb, a goal transporter and a launcher firing, and `bursts` bursts of 125
// cubes each, set off `burstAge` frames before the moment.
inline std::unique_ptr<GameScene> BusyMoment(int bursts, int burstAge, int poolSize = 500) {
    auto game = std::make_unique<GameScene>();
    game->SetPoolSize(poolSize);
    game->engine.RunFrame(); // the pool fills
    game->PlaceHazard<ProjectileHazzard>({0.0f, 1.45f, -18.0f});
    game->PlaceHazard<GoalTransporter>({-16.0f, 1.45f, -16.0f});
    game->StartPlaying(); // 4 to 6 s: the launcher starts firing
    // held at its start while the bursts come down, so it cannot fly off meanwhile
    game->Hold({-14.0f, 1.0f, 0.0f});
    for (int i = 0; i < bursts; ++i) {
        // around the middle of the map, as goals stand
        const float angle = 6.2831853f * float(i) / float(bursts) + 0.785f;
        game->Burst({8.5f * std::cos(angle), 1.5f, 8.5f * std::sin(angle)});
    }
    for (int i = 0; i < burstAge; ++i) {
        game->engine.RunFrame();
    }
    game->PlaceHazard<StarDeathExplosion>({17.0f, 1.0f, 17.0f});
    for (const Vector3 star : {Vector3(-8, 0, 5), Vector3(-2, 0, -5), Vector3(4, 0, 5.5f), Vector3(10, 0, -5),
                               Vector3(14, 0, 4)}) {
        game->PlaceStar(star);
    }
    while (game->Count("Goal") < 5) {
        game->PlaceGoal();
    }
    game->Launch({-14.0f, 1.0f, 0.0f}, {12.0f, 0.0f, 0.0f});
    game->engine.RunFrame();
    return game;
}

} // namespace bench
