// bench/physics.cpp — one physics step with 1000 small boxes, through the platform's API and
// in a bare Bullet world with the same bodies and solver settings (sleeping off in both). The
// ratio of the two is the wrapper's overhead; it should stay at or below 1.15.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/bullet/BulletBackend.h"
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
        world.setGravity({0, -9.81f, 0});
        world.getSolverInfo().m_numIterations = kSolverIterations;
        auto ground = std::make_unique<btCollisionObject>();
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(50, 0.5f, 50)));
        ground->setCollisionShape(shapes.back().get());
        ground->getWorldTransform().setOrigin({0, -0.5f, 0});
        ground->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(ground.get());
        objects.push_back(std::move(ground));
        for (const Start& s : Starts(scenario)) {
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(1, 1, 1) * (kSize * 0.5f)));
            btVector3 inertia;
            shapes.back()->calculateLocalInertia(0.05f, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(0.05f, nullptr, shapes.back().get(), inertia);
            info.m_startWorldTransform.setOrigin({s.position.x, s.position.y, s.position.z});
            auto body = std::make_unique<btRigidBody>(info);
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

template <class World> void StepRepeatedly(benchmark::State& state, Scenario scenario) {
    World world(scenario);
    for (auto _ : state) {
        world.Step();
    }
}

void PlatformStep(benchmark::State& state, Scenario scenario) {
    StepRepeatedly<PlatformWorld>(state, scenario);
}

void BulletStep(benchmark::State& state, Scenario scenario) {
    StepRepeatedly<BareWorld>(state, scenario);
}

BENCHMARK_CAPTURE(PlatformStep, Ground, Scenario::Ground)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BulletStep, Ground, Scenario::Ground)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PlatformStep, Flying, Scenario::Flying)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BulletStep, Flying, Scenario::Flying)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then each scenario's platform-to-Bullet ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // one run, or the median of repetitions when there are several
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || median)) {
                times[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* scenario : {"Ground", "Flying"}) {
            const std::string platform = std::string("PlatformStep/") + scenario;
            const std::string bare = std::string("BulletStep/") + scenario;
            if (times.contains(platform) && times.contains(bare) && times[bare] > 0.0) {
                std::printf("%s: platform %.1f us, Bullet %.1f us, ratio %.3f (target <= 1.15)\n", scenario,
                            times[platform], times[bare], times[platform] / times[bare]);
            }
        }
    }

private:
    std::map<std::string, double> times;
};
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
