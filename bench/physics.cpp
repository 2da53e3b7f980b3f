// bench/physics.cpp — one physics step with 1000 small boxes, through the platform's API and
// in a bare Bullet world with the same bodies, set up from the settings record the platform's
// world uses (sleeping off in both), the two stepped alternately in one loop so that every
// iteration compares the same moment of the flight. The ratio is the wrapper's overhead; it
// should stay at or below 1.1.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchScene.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/backends/bullet/BulletSettings.h"
#include "platform/backends/bullet/BulletWorld.h"
#include "platform/engine/EngineHost.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Object.h"

namespace {
constexpr int kSide = 32;            // 32 x 32 = 1024 boxes, near enough a thousand
constexpr float kSize = 0.2f;        // the debris cubes' size
constexpr float kSpacing = 0.5f;     // apart on the ground, so each rests on its own
constexpr int kSettleSteps = 100;    // before timing: the boxes have landed
constexpr int kSolverIterations = 6; // a body's default count, so the world's

enum class Scenario { Ground, Flying };

struct Start {
    Vector3 position;
    Vector3 velocity;
};

// The same bodies for both worlds: on the ground in a grid, or a cluster bursting outwards.
std::vector<Start> Starts(Scenario scenario) {
    std::vector<Start> starts;
    for (int i = 0; i < kSide; ++i) {
        for (int j = 0; j < kSide; ++j) {
            const float x = (float(i) - kSide / 2) * kSpacing;
            const float z = (float(j) - kSide / 2) * kSpacing;
            if (scenario == Scenario::Ground) {
                starts.push_back({{x, kSize * 0.5f, z}, Vector3::Zero()});
            } else {
                const Vector3 p(x * 0.5f, 50.0f + float((i + j) % 7) * kSize * 1.5f, z * 0.5f);
                starts.push_back({p, (p - Vector3(0, 50, 0)).Normalized() * 8.0f});
            }
        }
    }
    return starts;
}

// --- through the platform ------------------------------------------------------------------------

struct PlatformWorld {
    EngineHost engine{MakeBulletBackend()};

    explicit PlatformWorld(Scenario scenario) {
        Scene& scene = engine.GetScene();
        Object& ground = scene.CreateObject("Ground");
        ground.GetTransform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {100, 1, 100};
        for (const Start& s : Starts(scenario)) {
            Object& box = scene.CreateObject("Box");
            box.GetTransform().SetPosition(s.position);
            box.AddComponent<BoxCollider>().size = Vector3::One() * kSize;
            auto& rb = box.AddComponent<Rigidbody>();
            rb.mass = 0.05f;
            rb.angularDrag = 0.0f;
            rb.solverIterations = kSolverIterations;
            rb.SetVelocity(s.velocity);
        }
        for (int i = 0; i < (scenario == Scenario::Ground ? kSettleSteps : 1); ++i) {
            Step();
        }
    }
    void Step() {
        engine.StepPhysics();
        benchmark::DoNotOptimize(engine.TakeContacts());
    }
};

// --- bare Bullet -----------------------------------------------------------------------------------

struct BareWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit BareWorld(Scenario scenario) {
        const BulletSettings& settings = BulletSettings::Game();
        settings.Apply(world, broadphase);
        world.getSolverInfo().m_numIterations = kSolverIterations;
        auto ground = std::make_unique<btCollisionObject>();
        const btVector3 groundHalf(50, 0.5f, 50);
        shapes.push_back(std::make_unique<btBoxShape>(groundHalf));
        shapes.back()->setMargin(settings.BoxMargin(groundHalf));
        ground->setCollisionShape(shapes.back().get());
        ground->getWorldTransform().setOrigin({0, -0.5f, 0});
        ground->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        ground->forceActivationState(ISLAND_SLEEPING); // still colliders count as asleep, as the game's
        world.addCollisionObject(ground.get());
        objects.push_back(std::move(ground));
        const btVector3 half = btVector3(1, 1, 1) * (kSize * 0.5f);
        for (const Start& s : Starts(scenario)) {
            shapes.push_back(std::make_unique<btBoxShape>(half));
            shapes.back()->setMargin(settings.BoxMargin(half));
            btVector3 inertia;
            shapes.back()->calculateLocalInertia(0.05f, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(0.05f, nullptr, shapes.back().get(), inertia);
            info.m_startWorldTransform.setOrigin({s.position.x, s.position.y, s.position.z});
            auto body = std::make_unique<btRigidBody>(info);
            body->setFlags(BulletSettings::BodyFlags(body->getFlags(), inertia, false));
            body->forceActivationState(DISABLE_DEACTIVATION);
            body->setLinearVelocity({s.velocity.x, s.velocity.y, s.velocity.z});
            world.addRigidBody(body.get());
            objects.push_back(std::move(body));
        }
        for (int i = 0; i < (scenario == Scenario::Ground ? kSettleSteps : 1); ++i) {
            Step();
        }
    }
    ~BareWorld() {
        for (auto& o : objects) {
            world.removeCollisionObject(o.get());
        }
    }
    void Step() { world.stepSimulation(0.02f, 0, 0.02f); }
};

// Both worlds from the same start, stepped one after the other in each iteration; the iteration
// time is the platform's step.
void PlatformAgainstBullet(benchmark::State& state, Scenario scenario) {
    PlatformWorld platform(scenario);
    BareWorld bare(scenario);
    auto& game = dynamic_cast<BulletWorld&>(platform.engine.GetPhysicsBackend());
    const std::string differences = BulletSettings::Game().Differences(game.Dynamics(), game.Broadphase());
    if (!differences.empty()) {
        state.SkipWithError(("the platform's world differs from its settings: " + differences).c_str());
        return;
    }
    double platformSum = 0, bareSum = 0;
    for (auto _ : state) {
        const double platformStep = bench::Seconds([&] { platform.Step(); });
        bareSum += bench::Seconds([&] { bare.Step(); });
        platformSum += platformStep;
        state.SetIterationTime(platformStep);
    }
    const double steps = double(state.iterations());
    state.counters["platform_us"] = platformSum / steps * 1e6;
    state.counters["bare_us"] = bareSum / steps * 1e6;
    state.counters["platform/bare"] = bareSum > 0 ? platformSum / bareSum : 0.0;
}

BENCHMARK_CAPTURE(PlatformAgainstBullet, Ground, Scenario::Ground)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);
BENCHMARK_CAPTURE(PlatformAgainstBullet, Flying, Scenario::Flying)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();
