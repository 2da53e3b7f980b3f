// Taps: ground places a star, a star's click collider removes it, and everything else (the UI,
// a pause, a ball out of play, a far or covered ground) places nothing.
#include <gtest/gtest.h>

#include <functional>

#include "stars/StarsWorld.h"

namespace {

// A playing world with the ball in play.
class PlayWorld : public StarsWorld {
public:
    PlayWorld() {
        StartPlaying();
        Ball().isPlaying = true;
    }
    int Stars() { return static_cast<int>(GetScene().FindObjectsWithTag("Body").size()); }
};

TEST(TouchInput, TapOnGroundPlacesAStarAtTheTappedPoint) {
    PlayWorld world;
    world.TapWorld({3, 0, 2});
    world.Frame();
    ASSERT_EQ(world.Stars(), 1);
    const Vector3 at = world.GetScene().FindWithTag("Body")->GetTransform().Position();
    EXPECT_NEAR(at.x, 3, 1e-3f);
    EXPECT_NEAR(at.y, 0.5f, 1e-3f);
    EXPECT_NEAR(at.z, 2, 1e-3f);
    EXPECT_EQ(world.Pitches("starPlace").size(), 1u);
}

TEST(TouchInput, NoStarWhenTheTapIsNotPlay) {
    struct Case {
        const char* name;
        std::function<void(PlayWorld&)> arrange;
        Vector3 tapped{3, 0, 2};
    };
    const Case cases[] = {
        {"over the UI", [](PlayWorld& w) { w.Get("/Panel").SetActive(true); }},
        {"paused", [](PlayWorld& w) { w.Touch().isPaused = true; }},
        {"ball not released", [](PlayWorld& w) { w.Ball().isPlaying = false; }},
        {"ball dying",
         [](PlayWorld& w) {
             w.Game().SetEnabled(false); // keeps the game manager from ending the game meanwhile
             w.Ball().alive = false;
         }},
        {"no ball", [](PlayWorld& w) { w.Touch().player.Reset(); }},
        {"no camera", [](PlayWorld& w) { w.Touch().mainCamera.Reset(); }},
        {"a goal in front of the ground", [](PlayWorld&) {}, {10, 2, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayWorld world;
        c.arrange(world);
        world.TapWorld(c.tapped);
        world.Frame();
        EXPECT_EQ(world.Stars(), 0);
        EXPECT_TRUE(world.Pitches("starPlace").empty());
    }
}

// The camera looks straight down from a height: the ground lies that far along the ray.
TEST(TouchInput, RayReachesAThousandUnits) {
    struct Case {
        float height;
        int stars;
    };
    for (const Case c : {Case{999, 1}, Case{1001, 0}}) {
        SCOPED_TRACE(c.height);
        PlayWorld world;
        Transform& camera = world.Get("Camera").GetTransform();
        camera.SetPositionAndRotation({0, c.height, 0}, Quaternion::Euler(90, 0, 0));
        world.Tap(kScreenWidth / 2.0f, kScreenHeight / 2.0f);
        world.Frame();
        EXPECT_EQ(world.Stars(), c.stars);
    }
}

TEST(TouchInput, OnlyOneStarPerFrame) {
    PlayWorld world;
    world.TapWorld({3, 0, 2});
    world.TapWorld({-3, 0, 2});
    world.Frame();
    EXPECT_EQ(world.Stars(), 1);
}

TEST(TouchInput, TapOnAStarLowersTheMultiplierAndRemovesItWithoutRemains) {
    PlayWorld world;
    Attractor& star = world.Place({3, 0, 2});
    const Ref<Object> object(star.GetObject());
    world.PutBall({3, 1, 5}); // held, so no late tick resets the multiplier
    world.Frame();
    world.Score().SetCurrentMultiplier(3);
    world.engine.GetAudio().ClearHistory();

    world.TapWorld(object->GetTransform().Position());
    world.Frame();
    EXPECT_FALSE(object);
    EXPECT_EQ(world.Stars(), 0) << "no star placed either";
    EXPECT_EQ(world.Score().CurrentMultiplier(), 2);
    EXPECT_EQ(world.Pitches("starPlace"), std::vector<float>{0.8f}) << "the removal sound";
    EXPECT_EQ(world.CountTagged("DeadStar"), 0);
}

TEST(TouchInput, ADyingStarCannotBeTappedAway) {
    PlayWorld world;
    Attractor& star = world.Place({3, 0, 2});
    const Vector3 at = star.GetTransform().Position();
    world.Frame();
    star.DestroySelf();
    world.TapWorld(at);
    world.Frame();
    EXPECT_TRUE(world.GetScene().FindWithTag("DeadStar")) << "the remains stay";
    EXPECT_EQ(world.Manager().GetStarCount(), 2) << "the tap went through to the ground";
}
} // namespace
