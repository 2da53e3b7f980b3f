// The camera's culling override: what passes culling with it on and off, that it follows the
// camera, and that switching it off brings the frustum back at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/effects/DisableFrustrumCulling.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "support/TestWorld.h"

namespace {

// The camera looks along +Z from the origin; the disc stands 100 units ahead and 95 up, unturned,
// so its lower rim shows at the top of the view while its bounds (thin along Y, at y = 95) lie
// wholly above the frustum.
const char* kScene = R"({"objects": [
  {"name": "Camera", "components": [
    {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 1000},
    {"type": "DisableFrustrumCulling"}]},
  {"name": "Disc", "position": [0, 95, 100], "components": [{"type": "BuildFilledCircleMesh"}]}
]})";

// Draws nothing: culling runs only for a backend that draws.
class CountingBackend : public RenderBackend {
public:
    void Draw(Engine&, const Camera*, const std::vector<MeshRenderer*>&, RenderStats&) override {}
};

class Culling : public ::testing::Test {
protected:
    void SetUp() override {
        world.engine.GetRender().SetBackend(std::make_unique<CountingBackend>());
        world.Load(kScene);
        world.Frame();
    }
    Camera& Cam() { return world.Get<Camera>("Camera"); }
    DisableFrustrumCulling& Override() { return world.Get<DisableFrustrumCulling>("Camera"); }
    const RenderStats& Stats() { return world.engine.GetRender().Stats(); }

    TestWorld world;
};

TEST_F(Culling, ADiscWhoseBoundsMissTheFrustumIsDrawnOnlyWithTheOverride) {
    const auto lowerRim = Cam().WorldToScreenPoint({0, 45, 100});
    ASSERT_TRUE(lowerRim.has_value());
    EXPECT_GT(lowerRim->y, 0.0f) << "the disc itself is in view";

    EXPECT_EQ(Stats().renderers, 1);
    EXPECT_EQ(Stats().drawn, 1);
    EXPECT_EQ(Stats().culled, 0);

    Override().SetEnabled(false);
    world.Frame();
    EXPECT_EQ(Stats().drawn, 0);
    EXPECT_EQ(Stats().culled, 1) << "the frustum alone culls it by its bounds";
}

TEST_F(Culling, DisablingRestoresTheFrustumAtOnceAndEnablingReappliesNextPass) {
    EXPECT_TRUE(Cam().HasCullingOverride());
    Override().SetEnabled(false);
    EXPECT_FALSE(Cam().HasCullingOverride()) << "restored in the same moment, not at the next frame";

    Override().SetEnabled(true);
    EXPECT_FALSE(Cam().HasCullingOverride());
    world.Frame();
    EXPECT_TRUE(Cam().HasCullingOverride());
    EXPECT_EQ(Stats().drawn, 1);
}

TEST_F(Culling, TheBoxReachesAlmostFiftyThousandUnitsAheadAndBehindAndNinetyNineThousandAside) {
    // Seen from a camera that stands elsewhere and looks another way, so the box is the camera's.
    Object& camera = world.Get("Camera");
    camera.GetTransform().SetPosition({500, -20, 3000});
    camera.GetTransform().SetEulerAngles({10, 90, 0});
    world.Frame();
    const Transform& pose = camera.GetTransform();

    struct Case {
        const char* where;
        float ahead, aside;
        bool passesOverride, passesFrustum;
    };
    const Case cases[] = {
        {"10 ahead", 10, 0, true, true},
        {"100 behind", -100, 0, true, false},
        {"49000 ahead", 49000, 0, true, false},
        {"49000 behind", -49000, 0, true, false},
        {"51000 ahead", 51000, 0, false, false},
        {"51000 behind", -51000, 0, false, false},
        {"60000 ahead", 60000, 0, false, false},
        {"99000 aside", 10, 99000, true, false},
        {"100001 aside", 10, 100001, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const Bounds cube{pose.Position() + pose.Forward() * c.ahead + pose.Right() * c.aside,
                          Vector3::One()};
        EXPECT_EQ(Cam().PassesCulling(cube), c.passesOverride);
        const Matrix4 withOverride = Cam().CullingMatrix();
        Cam().ResetCullingMatrix();
        EXPECT_EQ(Cam().PassesCulling(cube), c.passesFrustum);
        Cam().SetCullingMatrix(withOverride);
    }
}

TEST_F(Culling, TheBoxMovesWithTheCamera) {
    const Bounds nearTheStart{{0, 0, 10}, Vector3::One()};
    EXPECT_TRUE(Cam().PassesCulling(nearTheStart));
    world.Get("Camera").GetTransform().SetPosition({0, 0, 100000});
    world.Frame();
    EXPECT_FALSE(Cam().PassesCulling(nearTheStart)) << "now 99990 units behind the camera";
    EXPECT_TRUE(Cam().PassesCulling({{0, 0, 100000 - 40000}, Vector3::One()}));
}
TEST(HeadlessCulling, WithoutABackendNothingIsCulledOrCounted) {
    TestWorld world;
    world.Load(kScene);
    world.Frame();
    const RenderStats& stats = world.engine.GetRender().Stats();
    EXPECT_EQ(stats.renderers + stats.culled + stats.drawn, 0);
    EXPECT_TRUE(world.Get<Camera>("Camera").HasCullingOverride()) << "the culling hook still runs";
}
} // namespace
