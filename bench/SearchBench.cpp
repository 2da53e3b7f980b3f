// bench/SearchBench.cpp — a free-place search that rejects all 3000 of its candidates on a busy
// map: the busy moment of the typical frame (ball, stars, goals, hazards, 250 debris) with a wide
// flat cover tagged "Goal" over the spawn area, so every candidate finds ground and then touches
// a goal. The search runs inside the call that asks for a place, so it has to fit in a frame.
//
// Target: at most 1.5 ms. For reference, the same 3000 rays and sphere tests made straight through
// Bullet's own queries (rayTest, contactTest) on the same world, each search followed by its
// plain-query counterpart in the same loop.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <random>

#include "bench/BenchScene.h"
#include "game/goals/SpawnPointSearch.h"
#include "game/maps/SpawnArea.h"
#include "platform/backends/bullet/BulletWorld.h"
#include "platform/backends/bullet/ColliderState.h"
#include "platform/physics/BoxCollider.h"

namespace {

std::unique_ptr<bench::GameScene> CoveredBusyMap() {
    auto game = bench::BusyMoment(2, 60);
    Object& cover = game->GetScene().CreateObject("Cover");
    cover.tag = "Goal";
    cover.GetTransform().SetPosition({0, 1, 0});
    cover.AddComponent<BoxCollider>().size = {40, 0.2f, 40};
    game->engine.RunFrame();
    return game;
}

// Bullet's own queries for the same work: a closest-hit ray down to the World layer and a sphere
// contact test per candidate, with the tag check on what the sphere touches.
class PlainQueries {
public:
    explicit PlainQueries(bench::GameScene& game)
        : world(dynamic_cast<BulletWorld&>(game.engine.GetPhysicsBackend()).Dynamics()),
          sphere(game.GetScene().FindTemplate("Goal")->GetTransform().LocalScale().x) {
        const Object& area = *game.GetScene().Find("Map0")->FindChild("SpawnArea");
        centre = area.GetComponent<SpawnArea>()->Centre();
        size = area.GetComponent<SpawnArea>()->size;
        probe.setCollisionShape(&sphere);
    }

    // How many of the candidates found ground and then a blocker.
    int Search() {
        std::uniform_real_distribution<float> x(centre.x - size.x / 2, centre.x + size.x / 2);
        std::uniform_real_distribution<float> z(centre.z - size.z / 2, centre.z + size.z / 2);
        int blocked = 0;
        for (int i = 0; i < SpawnPointSearch::kMaxAttempts; ++i) {
            const btVector3 from(x(random), centre.y, z(random));
            btCollisionWorld::ClosestRayResultCallback ray(from, from - btVector3(0, 50, 0));
            world.rayTest(from, ray.m_rayToWorld, ray);
            if (!ray.hasHit()) {
                continue;
            }
            probe.getWorldTransform().setOrigin(from);
            Touch touch;
            world.contactTest(&probe, touch);
            blocked += touch.blocked ? 1 : 0;
        }
        return blocked;
    }

private:
    struct Touch : btCollisionWorld::ContactResultCallback {
        bool blocked = false;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper* other, int, int) override {
            const auto* collider =
                static_cast<const ColliderState*>(other->getCollisionObject()->getUserPointer());
            const bool standalone = other->getCollisionObject()->getUserIndex() == ColliderState::kUserIndex;
            blocked =
                blocked || (standalone && SpawnPointSearch::IsBlockingTag(collider->owner.GetObject().tag));
            return 0;
        }
    };

    btDiscreteDynamicsWorld& world;
    btSphereShape sphere;
    btCollisionObject probe;
    Vector3 centre;
    Vector3 size;
    std::mt19937 random{1};
};

void FailedSearch(benchmark::State& state) {
    const auto game = CoveredBusyMap();
    Object& map = *game->GetScene().Find("Map0");
    const Object& goal = *game->GetScene().FindTemplate("Goal");
    PlainQueries plain(*game);
    int failures = 0;
    int blocked = 0;
    double searchSum = 0, plainSum = 0;
    for (auto _ : state) {
        const double search = bench::Seconds(
            [&] { benchmark::DoNotOptimize(SpawnPointSearch(map, goal, [&] { ++failures; }).Find()); });
        plainSum += bench::Seconds([&] { blocked += plain.Search(); });
        searchSum += search;
        state.SetIterationTime(search);
    }
    benchmark::DoNotOptimize(blocked);
    const double searches = double(state.iterations());
    state.counters["candidates"] = SpawnPointSearch::kMaxAttempts;
    state.counters["search_ms"] = searchSum / searches * 1e3;
    state.counters["plain_ms"] = plainSum / searches * 1e3;
    state.counters["search/plain"] = plainSum > 0 ? searchSum / plainSum : 0.0;
    state.SetLabel(
        std::string(failures == int(state.iterations()) ? "every search failed" : "a search succeeded?") +
        ", " + std::to_string(game->ActiveDebris()) + " debris");
}
BENCHMARK(FailedSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
