// A batch of queries syncs once at its start: inside it the queries see the world as it stood
// then; once it ends, what code changed meanwhile is seen again, nested batches included.
#include "PhysicsScene.h"
#include "platform/Object.h"

namespace {
using QueryBatches = PhysicsScene;

TEST_F(QueryBatches, SeeTheWorldAsItStoodAtTheirStartAndWhatChangedOnceTheyEnd) {
    Object& goal = Make("Goal", {0, 0, 0});
    AddSphere(goal);
    world.Frame();
    goal.GetTransform().SetPosition({20, 0, 0}); // before the batch: seen
    {
        const Physics::QueryBatch outer = physics.BatchQueries();
        EXPECT_TRUE(physics.OverlapSphere({0, 0, 0}, 0.1f).empty());
        EXPECT_EQ(physics.OverlapSphere({20, 0, 0}, 0.1f).size(), 1u);
        goal.GetTransform().SetPosition({0, 0, 0}); // inside: not yet
        {
            const Physics::QueryBatch inner = physics.BatchQueries();
            EXPECT_FALSE(physics.Raycast({0, 5, 0}, Vector3::Down()).has_value());
        }
        EXPECT_EQ(physics.OverlapSphere({20, 0, 0}, 0.1f).size(), 1u) << "the outer batch still holds";
    }
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 0.1f).size(), 1u);
    EXPECT_TRUE(physics.Raycast({0, 5, 0}, Vector3::Down()).has_value());
}

} // namespace
