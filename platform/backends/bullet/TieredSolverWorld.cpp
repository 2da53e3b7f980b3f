// platform/backends/bullet/TieredSolverWorld.cpp
#include "platform/backends/bullet/TieredSolverWorld.h"

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletDynamics/ConstraintSolver/btConstraintSolver.h>

// Hands each island to the tier of the largest count among its bodies. A tier is solved as soon
// as it holds more contacts than Bullet's batch size, as Bullet's own gathering does.
class TieredSolverWorld::Gatherer final : public btSimulationIslandManager::IslandCallback {
public:
    Gatherer(TieredSolverWorld& world, const btContactSolverInfo& info) : world(world), info(info) {}

    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                       int numManifolds, int islandId) override {
        if (islandId < 0) {
            // islands not split: everything at once, at the world's count
            world.m_constraintSolver->solveGroup(bodies, numBodies, manifolds, numManifolds, nullptr, 0, info,
                                                 world.m_debugDrawer, world.getDispatcher());
            return;
        }
        // Without contacts the count does nothing to an island's bodies (a flying cube): they
        // join whichever tier was last used.
        if (numManifolds == 0 && last >= 0) {
            Tier& tier = world.tiers[std::size_t(last)];
            for (int i = 0; i < numBodies; ++i) {
                tier.bodies.push_back(bodies[i]);
            }
            return;
        }
        int iterations = 1;
        for (int i = 0; i < numBodies; ++i) {
            iterations = std::max(iterations, world.iterationsOf(*bodies[i]));
        }
        Tier& tier = world.TierFor(iterations);
        last = int(&tier - world.tiers.data());
        for (int i = 0; i < numBodies; ++i) {
            tier.bodies.push_back(bodies[i]);
        }
        for (int i = 0; i < numManifolds; ++i) {
            tier.manifolds.push_back(manifolds[i]);
        }
        if (tier.manifolds.size() > info.m_minimumSolverBatchSize) {
            world.Solve(tier, info);
        }
    }

private:
    TieredSolverWorld& world;
    const btContactSolverInfo& info;
    int last = -1; // the tier the last island went to
};

TieredSolverWorld::TieredSolverWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                     btConstraintSolver* solver, btCollisionConfiguration* configuration,
                                     IterationsOf iterationsOf)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), iterationsOf(iterationsOf) {}

TieredSolverWorld::Tier& TieredSolverWorld::TierFor(int iterations) {
    for (Tier& tier : tiers) {
        if (tier.iterations == iterations) {
            return tier;
        }
    }
    tiers.emplace_back().iterations = iterations;
    return tiers.back();
}

void TieredSolverWorld::Solve(Tier& tier, const btContactSolverInfo& info) {
    if (tier.bodies.size() == 0 && tier.manifolds.size() == 0) {
        return;
    }
    btContactSolverInfo own = info;
    own.m_numIterations = tier.iterations;
    m_constraintSolver->solveGroup(tier.bodies.size() ? &tier.bodies[0] : nullptr, tier.bodies.size(),
                                   tier.manifolds.size() ? &tier.manifolds[0] : nullptr,
                                   tier.manifolds.size(), nullptr, 0, own, m_debugDrawer, getDispatcher());
    tier.bodies.resize(0);
    tier.manifolds.resize(0);
}

void TieredSolverWorld::solveConstraints(btContactSolverInfo& info) {
    if (getNumConstraints() > 0) {
        // joints tie islands together in ways the tiers do not follow: one count for all
        btDiscreteDynamicsWorld::solveConstraints(info);
        return;
    }
    m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(),
                                     getCollisionWorld()->getDispatcher()->getNumManifolds());
    Gatherer gatherer(*this, info);
    m_islandManager->buildAndProcessIslands(getCollisionWorld()->getDispatcher(), getCollisionWorld(),
                                            &gatherer);
    for (Tier& tier : tiers) {
        Solve(tier, info);
    }
    m_constraintSolver->allSolved(info, m_debugDrawer);
}
