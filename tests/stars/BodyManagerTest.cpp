// The star manager: placement, the placement pitch, the cap on live stars, the mark on the oldest
// star, and killing every star.
#include <gtest/gtest.h>

#include <cmath>

#include "game/flow/Parameters.h"
#include "platform/render/MeshRenderer.h"
#include "stars/StarsWorld.h"

namespace {

// Reads the tint from the star's material. The scene's star template starts with _Color at white,
// so any other value means the star was marked. The renderer is dereferenced unchecked, so pass a
// star that still exists.
Color TintOf(const Object& star) {
    return star.GetComponent<MeshRenderer>()->material.GetColor("_Color");
}

// Play has not started here, and placement works all the same. Place hands a hit made by hand to
// SpawnStar, so no tap, camera or ray takes part.
TEST(BodyManager, StarStandsOnTheTappedPointUnderTheManager) {
    StarsWorld world;
    Attractor& star = world.Place({3, 0, 2});
    const Object& object = star.GetObject();
    EXPECT_EQ(object.GetTransform().Position(), Vector3(3, 0.5f, 2)) << "raised by half the sphere's height";
    EXPECT_EQ(star.GravityCentre(), Vector3(3, 0, 2)) << "pulls towards the tapped point";
    EXPECT_EQ(object.Parent(), &world.Get("BodyManager"));
    EXPECT_EQ(world.Manager().GetStarCount(), 1);
}

// A ring of star places around a point on the ground, 2.5 units out.
Vector3 AroundPoint(const Vector3& centre, std::size_t i) {
    // A tenth of a full turn, 36 degrees, so ten placements go round once without sharing a place.
    // Neighbours stand about 1.5 units apart, wider than a star's diameter of 1.
    const float angle = 0.6283185f * float(i);
    // With the ball 1 unit above the ring's centre, each place is about 2.7 units from it (the
    // root of 2.5² + 1²), within the star's reach of 4.
    return centre + Vector3(2.5f * std::cos(angle), 0, 2.5f * std::sin(angle));
}

// The ball is held when the stars stand around it, free when they stand far off.
TEST(BodyManager, PlacementPitchClimbsOnlyWhileTheBallIsHeld) {
    struct Case {
        const char* name;
        Vector3 ringCentre;
        std::vector<float> pitches;
    };
    // Held, the pitch rises by 0.05 a placement up to 1.15 at the eighth, then by 0.01. Free, it
    // stays at the start pitch.
    const Case cases[] = {
        {"held", {0, 0, -20}, {0.80f, 0.85f, 0.90f, 0.95f, 1.00f, 1.05f, 1.10f, 1.15f, 1.16f, 1.17f}},
        {"free", {30, 0, 30}, {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StarsWorld world;
        world.StartPlaying();
        for (std::size_t i = 0; i < c.pitches.size(); ++i) {
            // One star per frame: the late tick inside Frame settles whether the ball is held, and
            // the next placement's pitch depends on that.
            world.Place(AroundPoint(c.ringCentre, i));
            world.Frame();
        }
        const std::vector<float> heard = world.Pitches("starPlace");
        ASSERT_EQ(heard.size(), c.pitches.size());
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_NEAR(heard[i], c.pitches[i], 1e-4f) << "placement " << i + 1;
        }
    }
}

TEST(BodyManager, RemovalSoundsAtTheStartPitchAndLeavesTheClimbAlone) {
    StarsWorld world;
    world.StartPlaying();
    world.Place({-3, 0, -20});
    world.Frame();
    Attractor& second = world.Place({-2, 0, -20});
    world.Frame();
    RaycastHit tap;
    // A removal is given the collider of the star's StarClick child, as a tap's ray would hit it,
    // and the manager has to find the star from there.
    tap.collider = second.GetObject().FindChild("StarClick")->GetComponent<Collider>();
    world.Manager().RemoveStar(tap);
    world.Frame();
    world.Place({-2, 0, -21.5f});
    const std::vector<float> heard = world.Pitches("starPlace");
    // Placing and removing share the starPlace clip, so the history reads 0.80, 0.85, the removal
    // at 0.80, then 0.90. Index 2 is therefore the removal.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_FLOAT_EQ(heard[2], 0.8f) << "the removal";
    EXPECT_NEAR(heard[3], 0.90f, 1e-4f) << "the climb goes on where it was";
}

TEST(BodyManager, FirstFreeLateTickOrAStarDeathStartsTheClimbAgain) {
    StarsWorld world;
    world.StartPlaying();
    Attractor& holder = world.Place({-2.5f, 0, -20});
    world.Frame();
    world.Place({2.5f, 0, -20});
    world.Frame();
    // SoundPitch is the pitch waiting for the next placement: 0.80 and 0.85 have been played, so
    // it stands at 0.90.
    EXPECT_NEAR(world.Manager().SoundPitch(), 0.9f, 1e-4f);
    EXPECT_TRUE(world.Manager().affectingPlayer);

    world.PutBall({0, 1, 40}); // out of every star's reach
    world.Frame();
    EXPECT_FLOAT_EQ(world.Manager().SoundPitch(), 0.8f);
    EXPECT_FALSE(world.Manager().affectingPlayer);

    world.PutBall({0, 1, -20});
    // Lets the stars catch the ball again before the next placement, which then plays at 0.80 and
    // leaves 0.85 waiting.
    world.Frame();
    world.Place({0, 0, -17.5f});
    world.Frame();
    EXPECT_NEAR(world.Manager().SoundPitch(), 0.85f, 1e-4f);
    // Two other stars still hold the ball and no Frame follows, so the reset checked next comes
    // from the death itself and not from a free late tick.
    holder.DestroySelf();
    EXPECT_FLOAT_EQ(world.Manager().SoundPitch(), 0.8f) << "a death resets at once";
}

// Stars placed one per frame, far from the ball: how many stay, and the oldest one's tint.
TEST(BodyManager, CapKeepsFiveAndTintsTheOldest) {
    struct Case {
        int placed;
        int kept;
        Color32 tint;
    };
    // The oldest star is red while fewer than five are live and orange at five, when the next
    // placement would take it.
    const Case cases[] = {
        {1, 1, Parameters::red},    {4, 4, Parameters::red},    {5, 5, Parameters::orange},
        {6, 5, Parameters::orange}, {9, 5, Parameters::orange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placed);
        StarsWorld world;
        world.StartPlaying();
        // A Ref turns false once its object is destroyed, so entries of stars taken by the cap can
        // stay and an index keeps meaning the order of placement.
        std::vector<Ref<Object>> placed;
        for (int i = 0; i < c.placed; ++i) {
            placed.emplace_back(world.Place({30.0f + 3.0f * float(i), 0, 30}).GetObject());
            world.Frame();
        }
        EXPECT_EQ(world.Manager().GetStarCount(), c.kept);
        EXPECT_EQ(static_cast<int>(world.GetScene().FindObjectsWithTag("Body").size()), c.kept);
        // The cap takes from the front, so the first placed − kept entries are gone: with 9 placed
        // and 5 kept, index 4 is the oldest left.
        const Object& oldest = *placed[static_cast<std::size_t>(c.placed - c.kept)];
        EXPECT_EQ(world.Manager().Stars().front().Get(), &oldest) << "the oldest survivors are kept in order";
        EXPECT_EQ(TintOf(oldest), c.tint.ToColor());
        for (int i = c.placed - c.kept + 1; i < c.placed; ++i) {
            EXPECT_EQ(TintOf(*placed[static_cast<std::size_t>(i)]), Color::White())
                << "only the oldest is tinted";
        }
        EXPECT_EQ(world.Pitches("starPlace").size(), static_cast<std::size_t>(c.placed))
            << "the cap is silent";
        EXPECT_EQ(world.Pitches("starDeath").size(), 0u);
    }
}

TEST(BodyManager, SixthStarDestroysOldestInSameLateTick) {
    StarsWorld world;
    world.StartPlaying();
    std::vector<Ref<Object>> placed;
    for (int i = 0; i < 5; ++i) {
        placed.emplace_back(world.Place({30.0f + 3.0f * float(i), 0, 30}).GetObject());
        world.Frame();
    }
    world.Score().SetCurrentMultiplier(3);
    world.Place({50, 0, 30});
    world.Frame();
    EXPECT_FALSE(placed[0]) << "gone at the end of the frame of the sixth placement";
    EXPECT_EQ(TintOf(*placed[1]), Parameters::orange.ToColor()) << "the next oldest is marked at once";
    // Each live star accounts for one DeadStar object, which makes five; a sixth would belong to
    // the star the cap took.
    EXPECT_EQ(world.CountTagged("DeadStar"), 5)
        << "the removed star leaves no remains behind, not even hidden ones";
    EXPECT_EQ(world.Score().CurrentMultiplier(), 1) << "reset only because the ball is free, not by the cap";
}

TEST(BodyManager, StarTakenByTheCapStillHoldsTheBallInItsLastLateTick) {
    StarsWorld world;
    world.StartPlaying();
    // About 2.7 units from the ball, while the others start at x = 30, so this star alone holds it
    // and raises the multiplier to 2.
    const Ref<Object> holder(world.Place({-2.5f, 0, -20}).GetObject());
    world.Frame();
    // Five more make six, so the late tick at i = 4 takes the holder. The multiplier survives that
    // tick because the holder still counts in it.
    for (int i = 0; i < 5; ++i) {
        world.Place({30.0f + 3.0f * float(i), 0, 30});
        world.Frame();
    }
    EXPECT_FALSE(holder) << "the sixth placement took the holder";
    EXPECT_EQ(world.Score().CurrentMultiplier(), 2) << "the ball counted as held in that tick";
    EXPECT_TRUE(world.Manager().affectingPlayer);
    world.Frame();
    EXPECT_EQ(world.Score().CurrentMultiplier(), 1);
    EXPECT_FALSE(world.Manager().affectingPlayer);
}

TEST(BodyManager, TapRemovalTurnsTheFullQueuesMarkRedOnceTheStarIsGone) {
    StarsWorld world;
    world.StartPlaying();
    std::vector<Ref<Object>> placed;
    for (int i = 0; i < 5; ++i) {
        placed.emplace_back(world.Place({30.0f + 3.0f * float(i), 0, 30}).GetObject());
        world.Frame();
    }
    ASSERT_EQ(TintOf(*placed[0]), Parameters::orange.ToColor());
    // This bypasses the manager, whose queue drops the star in a later late tick. Hence two
    // frames: five entries and orange after the first, four and red after the second.
    placed[3]->GetComponent<Attractor>()->RemoveSelf();
    world.Frame();
    EXPECT_EQ(TintOf(*placed[0]), Parameters::orange.ToColor()) << "the star still existed in that late tick";
    world.Frame();
    EXPECT_EQ(world.Manager().GetStarCount(), 4);
    EXPECT_EQ(TintOf(*placed[0]), Parameters::red.ToColor());
}

TEST(BodyManager, DoesNothingInLateTicksWhileNotPlaying) {
    StarsWorld world;
    world.Score().SetCurrentMultiplier(3);
    std::vector<Ref<Object>> placed;
    for (int i = 0; i < 8; ++i) {
        placed.emplace_back(world.Place({30.0f + 3.0f * float(i), 0, 30}).GetObject());
        world.Frame();
    }
    // The star goes but its queue entry stays, so the count remains 8 with seven stars left.
    placed[2]->GetComponent<Attractor>()->RemoveSelf();
    world.Frame();
    EXPECT_EQ(world.Manager().GetStarCount(), 8) << "no cleaning and no cap";
    EXPECT_EQ(TintOf(*placed[0]), Color::White());
    EXPECT_EQ(world.Score().CurrentMultiplier(), 3) << "no PlayerLeftGravity";
    // Setting the multiplier to 3 did not rewrite the label, which still shows the scene's text.
    EXPECT_EQ(world.MultiplierLabel(), "x1");

    // once play starts, the surplus goes one star per late tick, oldest first
    world.StartPlaying();
    // This tick drops the entry of the star removed earlier, 8 to 7, and then the cap takes
    // placed[0], 7 to 6. The next tick takes placed[1], which leaves five.
    world.Frame();
    EXPECT_EQ(world.Manager().GetStarCount(), 6);
    EXPECT_FALSE(placed[0]);
    EXPECT_TRUE(placed[1]);
    world.Frame();
    EXPECT_EQ(world.Manager().GetStarCount(), 5);
    EXPECT_FALSE(placed[1]);
    world.Frame();
    EXPECT_EQ(world.Manager().GetStarCount(), 5);
    // Indices 0, 1 and 2 are gone, so this is now the oldest of the five left, and a tick at
    // exactly five takes nothing.
    EXPECT_TRUE(placed[3]);
}

TEST(BodyManager, EmptyQueueOnlyLetsTheBallGo) {
    StarsWorld world;
    world.StartPlaying();
    // Starts above 1 so that the reset shows: with no star to hold the ball, a single late tick in
    // play brings 4 down to 1.
    world.Score().SetCurrentMultiplier(4);
    world.Frame();
    EXPECT_EQ(world.Score().CurrentMultiplier(), 1);
    EXPECT_EQ(world.MultiplierLabel(), "x1");
    EXPECT_EQ(world.Manager().GetStarCount(), 0);
}

TEST(BodyManager, KillAllBodiesKillsEachStarOnceAndKeepsThemQueuedUntilGone) {
    StarsWorld world;
    world.StartPlaying();
    for (int i = 0; i < 3; ++i) {
        world.Place({30.0f + 3.0f * float(i), 0, 30});
        world.Frame();
    }
    // Both calls fall in the same frame, with the dying stars still queued. If a dying star could
    // die again, six death sounds would be heard instead of three.
    world.Manager().KillAllBodies();
    world.Manager().KillAllBodies(); // dying stars do not die again
    EXPECT_EQ(world.Pitches("starDeath").size(), 3u);
    EXPECT_EQ(world.CountTagged("DeadStar"), 3);
    // The two waits bracket the moment the dying stars leave the queue: after 0.9 seconds they are
    // still counted, after 1.1 they are gone.
    world.Seconds(0.9);
    EXPECT_EQ(world.Manager().GetStarCount(), 3) << "dying stars still count";
    world.Seconds(0.2);
    EXPECT_EQ(world.Manager().GetStarCount(), 0);
    EXPECT_EQ(world.GetScene().FindObjectsWithTag("DeadStar").size(), 3u) << "the remains stay";
}
} // namespace
