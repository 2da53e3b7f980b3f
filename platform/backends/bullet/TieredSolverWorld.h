// platform/backends/bullet/TieredSolverWorld.h — a Bullet dynamics world that solves each island of
// touching bodies with the solver count its own bodies ask for, not one count for the whole world:
// debris asking for one iteration is solved with one while the ball keeps its six.
#pragma once
#include <vector>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

class TieredSolverWorld final : public btDiscreteDynamicsWorld {
public:
    // The solver count a body asks for (at least 1).
    using IterationsOf = int (*)(const btCollisionObject& body);

    TieredSolverWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                      btCollisionConfiguration* configuration, IterationsOf iterationsOf);

protected:
    void solveConstraints(btContactSolverInfo& info) override;

private:
    // The islands of one solver count gathered so far, solved together as Bullet batches them.
    struct Tier {
        int iterations = 1;
        btAlignedObjectArray<btCollisionObject*> bodies;
        btAlignedObjectArray<btPersistentManifold*> manifolds;
    };
    class Gatherer;

    Tier& TierFor(int iterations);
    void Solve(Tier& tier, const btContactSolverInfo& info);

    IterationsOf iterationsOf;
    std::vector<Tier> tiers; // by count, kept from step to step for their storage
};
