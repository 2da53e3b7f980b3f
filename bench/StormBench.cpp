// bench/StormBench.cpp — an explosion storm: the busy moment of the typical frame with debris
// cubes (bursts of 125) flying apart, swept over 250, 500, 1000 and 2000 cubes. Each frame of the
// game, logic and physics, is set against stepping the same cubes on the same ground in a bare
// Bullet world, frame by frame in the same loop: the bare world is set up from the settings
// record the game's world uses (and the game's world is checked against it field by field), gets
// the cubes' poses, velocities, masses, damping, flags, solver count and shapes the moment they
// burst, and as many steps per frame as the game.
//
// Targets: the game's frames at most 1.2 x the bare world's steps; the physics per cube and step
// flat, at most 2 us at 2000 cubes.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/BenchScene.h"
#include "platform/backends/bullet/BodyState.h"
#include "platform/backends/bullet/BulletSettings.h"
#include "platform/backends/bullet/BulletWorld.h"
#include "platform/backends/bullet/ColliderState.h"

namespace {

constexpr int kCubesPerBurst = 125;
constexpr int kWindow = 30; // frames measured per storm: the first second of flight

// The same cubes and ground, nothing else. Debris meets only the ground, as the scene's layer
// matrix has it, here through Bullet's own group masks.
class BareWorld {
public:
    explicit BareWorld(BulletWorld& game) {
        BulletSettings::Game().Apply(world, broadphase);
        world.getSolverInfo() = game.Dynamics().getSolverInfo();
        Copy(game.Dynamics());
        // the game solves each cube at the count it asks for
        world.getSolverInfo().m_numIterations = iterations;
    }
    ~BareWorld() {
        for (auto& o : objects) {
            world.removeCollisionObject(o.get());
        }
    }
    int Cubes() const { return cubes; }
    void Step() { world.stepSimulation(0.02f, 0, 0.02f); }

private:
    static constexpr int kGroundGroup = 1, kDebrisGroup = 2;

    void Copy(btDiscreteDynamicsWorld& game) {
        const int debrisLayer = 12;
        const int worldLayer = 8;
        for (int i = 0; i < game.getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = game.getCollisionObjectArray()[i];
            const auto* body = btRigidBody::upcast(o);
            if (body && body->getUserIndex() == 1) {
                const auto* state = static_cast<const BodyState*>(body->getUserPointer());
                if (state->owner.GetObject().layer == debrisLayer) {
                    AddCube(*body);
                    iterations = std::max({iterations, state->applied.solverIterations,
                                           state->applied.solverVelocityIterations});
                }
            } else if (!body && o->getUserIndex() == 2) {
                const auto* collider = static_cast<const ColliderState*>(o->getUserPointer());
                if (collider->layer == worldLayer && !collider->trigger) {
                    AddGround(*o);
                }
            }
        }
    }

    void AddCube(const btRigidBody& original) {
        const auto* box = static_cast<const btBoxShape*>(original.getCollisionShape());
        auto shape = std::make_unique<btBoxShape>(box->getHalfExtentsWithMargin());
        shape->setMargin(box->getMargin());
        const float mass = original.getInvMass() > 0 ? 1.0f / original.getInvMass() : 0.0f;
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), original.getLocalInertia());
        info.m_startWorldTransform = original.getWorldTransform();
        info.m_linearDamping = original.getLinearDamping();
        info.m_angularDamping = original.getAngularDamping();
        info.m_friction = original.getFriction();
        info.m_restitution = original.getRestitution();
        auto body = std::make_unique<btRigidBody>(info);
        body->setLinearVelocity(original.getLinearVelocity());
        body->setAngularVelocity(original.getAngularVelocity());
        body->setFlags(original.getFlags());
        body->setGravity(original.getGravity());
        body->forceActivationState(original.getActivationState());
        body->setSleepingThresholds(original.getLinearSleepingThreshold(),
                                    original.getAngularSleepingThreshold());
        world.addRigidBody(body.get(), kDebrisGroup, kGroundGroup);
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(body));
        ++cubes;
    }
    void AddGround(const btCollisionObject& original) {
        const auto* box = static_cast<const btBoxShape*>(original.getCollisionShape());
        auto shape = std::make_unique<btBoxShape>(box->getHalfExtentsWithMargin());
        shape->setMargin(box->getMargin());
        auto ground = std::make_unique<btCollisionObject>();
        ground->setCollisionShape(shape.get());
        ground->setWorldTransform(original.getWorldTransform());
        ground->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        ground->setFriction(original.getFriction());
        ground->forceActivationState(original.getActivationState());
        world.addCollisionObject(ground.get(), kGroundGroup, kDebrisGroup);
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(ground));
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    int cubes = 0;
    int iterations = 1;
};

// The two sides as functions of their own, so that an instruction count can tell them apart:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*GameFrame*'
//     --toggle-collect='*BareSteps*' build/release/bench/StormBench --benchmark_filter=/1000
//   callgrind_annotate --inclusive=yes callgrind.out.PID | grep -E 'GameFrame|BareSteps'
[[gnu::noinline]] void GameFrame(EngineHost& engine) {
    engine.RunFrame();
}
[[gnu::noinline]] void BareSteps(BareWorld& bare, int steps) {
    for (int i = 0; i < steps; ++i) {
        bare.Step();
    }
}

void ExplosionStorm(benchmark::State& state) {
    const int bursts = int(state.range(0)) / kCubesPerBurst;
    std::unique_ptr<bench::GameScene> game;
    std::unique_ptr<BareWorld> bare;
    int left = 0;
    double gameSum = 0, bareSum = 0, physicsSum = 0;
    long long cubeSteps = 0;
    std::vector<double> frames;
    int cubes = 0;
    for (auto _ : state) {
        if (left == 0) {
            bare.reset();
            game.reset();
            game = bench::BusyMoment(bursts, 0, bursts * kCubesPerBurst);
            auto& world = dynamic_cast<BulletWorld&>(game->engine.GetPhysicsBackend());
            const std::string differences =
                BulletSettings::Game().Differences(world.Dynamics(), world.Broadphase());
            if (!differences.empty()) {
                state.SkipWithError(("the game's world differs from its settings: " + differences).c_str());
                return;
            }
            bare = std::make_unique<BareWorld>(world);
            cubes = bare->Cubes();
            left = kWindow;
        }
        --left;
        EngineHost& engine = game->engine;
        const double frame = bench::Seconds([&] { GameFrame(engine); });
        const int steps = engine.LastPhysicsSteps();
        const double bareSteps = bench::Seconds([&] { BareSteps(*bare, steps); });
        state.SetIterationTime(frame);
        frames.push_back(frame);
        gameSum += frame;
        bareSum += bareSteps;
        physicsSum += engine.LastPhysicsSeconds();
        cubeSteps += (long long)steps * cubes;
    }
    state.counters["median_us"] = bench::Median(frames) * 1e6;
    state.counters["bare_us"] = bareSum / double(frames.size()) * 1e6;
    state.counters["game/bare"] = bareSum > 0 ? gameSum / bareSum : 0.0;
    state.counters["physics/bare"] = bareSum > 0 ? physicsSum / bareSum : 0.0;
    state.counters["physics_per_cube_us"] = cubeSteps > 0 ? physicsSum / double(cubeSteps) * 1e6 : 0.0;
    state.counters["bare_per_cube_us"] = cubeSteps > 0 ? bareSum / double(cubeSteps) * 1e6 : 0.0;
    state.SetLabel(std::to_string(cubes) + " cubes flying apart");
}
BENCHMARK(ExplosionStorm)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
