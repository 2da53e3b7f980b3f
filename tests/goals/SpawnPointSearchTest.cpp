// The free-place search on a small map: where candidates are drawn, what rejects them, how high
// the placed object stands, and the bounded failure.
#include <gtest/gtest.h>

#include <string>

#include "game/goals/SpawnPointSearch.h"
#include "platform/engine/Engine.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"
#include "support/TestWorld.h"

namespace {

// The map stands away from the origin so that centre and world position cannot be confused.
const Vector3 kMap{100, 0, 50};

std::string Number(float v) {
    // std::to_string writes a float in fixed notation with six decimals, so 0.5 becomes
    // "0.500000", which JSON accepts as a number.
    return std::to_string(v);
}

// A map with one ground box whose top lies `groundDepth` below the spawn area (at y = 1), a spawn
// area of the given size, and templates of several sizes.
std::string MapScene(float groundDepth, const Vector3& areaSize, const std::string& groundLayer = "World",
                     bool withArea = true) {
    // The ground box is one unit high and placed by its centre, so the centre lies half a unit
    // under the top. For a depth of 1 the centre is at 1 - 1 - 0.5 = -0.5 and the top at 0; for a
    // depth of 30 they are at -29.5 and -29.
    const std::string groundY = Number(1.0f - groundDepth - 0.5f);
    std::string scene = R"({
      "layers": {"8": "World", "9": "KillFloor"},
      "templates": [
        {"name": "Thing", "components": [{"type": "MeshFilter", "mesh": "cube"}, {"type": "MeshRenderer"}]},
        {"name": "Tall", "scale": [1, 3, 1], "components": [{"type": "MeshFilter", "mesh": "cube"}, {"type": "MeshRenderer"}]},
        {"name": "Wide", "scale": [2, 1, 2], "components": [{"type": "MeshFilter", "mesh": "cube"}, {"type": "MeshRenderer"}]}
      ],
      "objects": [
        {"name": "Map", "position": [100, 0, 50], "children": [
          {"name": "Ground", "tag": "World", "layer": ")" +
                        groundLayer + R"(", "position": [0, )" + groundY +
                        R"(, 0], "scale": [60, 1, 60], "components": [{"type": "BoxCollider"}]})";
    // The ground object above ends without a comma, so this optional sibling brings its own;
    // otherwise the JSON would break when the area is left out.
    if (withArea) {
        scene += R"(,
          {"name": "SpawnArea", "position": [0, 1, 0], "components": [{"type": "SpawnArea", "size": [)" +
                 Number(areaSize.x) + ", " + Number(areaSize.y) + ", " + Number(areaSize.z) + "]}]}";
    }
    // Closes, in order, the map's children, the map, the object list and the scene.
    scene += "]}]}";
    return scene;
}

// Fixture for the search tests. Its world stays empty until Load is called, and candidates have to
// be queued before Find draws them. The table-driven tests build a fresh TestWorld for each case
// instead, so that blockers and unused scripted numbers cannot leak from one case into the next.
class Search : public ::testing::Test {
protected:
    void Load(float groundDepth = 1.0f, const Vector3& areaSize = {20, 1, 20},
              const std::string& layer = "World", bool withArea = true) {
        world.Load(MapScene(groundDepth, areaSize, layer, withArea));
    }
    // Runs a new search each time and counts its failure reports. A position comes back even when
    // the search fails, so a test that cares about success has to look at `failures` as well.
    Vector3 Find(const std::string& templateName = "Thing") {
        const Object& prefab = *world.GetScene().FindTemplate(templateName);
        return SpawnPointSearch(world.Get("Map"), prefab, [this] { ++failures; }).Find();
    }
    // Queues candidates, each given as (x, z) relative to the map's centre; z is drawn first.
    void Candidates(std::initializer_list<std::pair<float, float>> points) {
        for (const auto& [x, z] : points) {
            // The scripted numbers are the world coordinates themselves, not fractions of the
            // area: the candidate (-4, 3) is queued as 53 and then 96. Swapping the two would put
            // the candidate somewhere else on the map.
            world.engine.GetRandom().Script({kMap.z + z, kMap.x + x});
        }
    }
    Random& GetRandom() { return world.engine.GetRandom(); }

    TestWorld world;
    int failures = 0;
};

TEST_F(Search, TakesAFreeCandidateHalfTheTemplateHeightAboveTheSpawnHeight) {
    Load();
    Candidates({{-4, 3}});
    const Vector3 p = Find();
    // The height is the area's y of 1 plus half of the unit cube, 1.5 in all; the drawn numbers
    // supply x and z unchanged.
    EXPECT_EQ(p, Vector3(kMap.x - 4, 1.5f, kMap.z + 3));
    EXPECT_EQ(failures, 0);
}

TEST_F(Search, HeightIsHalfTheRenderedHeightAboveTheAreaWhateverTheGroundDepth) {
    struct Case {
        float groundDepth;
        const char* prefab;
        float y;
    };
    // Tall is three units high, giving 1 + 1.5 = 2.5. Wide is stretched in x and z alone and so
    // stays at 1.5. Lowering the ground's top from 0 to -29 must leave the results as they are.
    for (const Case c : {Case{1, "Thing", 1.5f}, Case{30, "Thing", 1.5f}, Case{1, "Tall", 2.5f},
                         Case{30, "Tall", 2.5f}, Case{1, "Wide", 1.5f}}) {
        TestWorld fresh;
        fresh.Load(MapScene(c.groundDepth, {20, 1, 20}));
        const Vector3 p =
            SpawnPointSearch(fresh.Get("Map"), *fresh.GetScene().FindTemplate(c.prefab), {}).Find();
        EXPECT_FLOAT_EQ(p.y, c.y) << c.prefab << " over ground " << c.groundDepth << " below";
    }
}

TEST_F(Search, ZeroWidthOrDepthPinsThatCoordinateToTheCentreAndSizeYIsNotRead) {
    struct Case {
        Vector3 size;
        bool xPinned, zPinned;
    };
    // The third size has a y of 500 and the fourth a y of 0; either would show if the search took
    // the vertical size into account.
    for (const Case c : {Case{{0, 1, 20}, true, false}, Case{{20, 1, 0}, false, true},
                         Case{{0, 500, 0}, true, true}, Case{{20, 0, 20}, false, false}}) {
        TestWorld fresh;
        fresh.Load(MapScene(1, c.size));
        bool xVaried = false, zVaried = false;
        // Nothing is scripted here, so the coordinates really are random. A free coordinate that
        // hit the exact centre forty times running is practically impossible, which lets the two
        // flags tell a pinned axis from a free one.
        for (int i = 0; i < 40; ++i) {
            const Vector3 p =
                SpawnPointSearch(fresh.Get("Map"), *fresh.GetScene().FindTemplate("Thing"), {}).Find();
            // The comparison is exact on purpose: a pinned coordinate has to be the centre itself,
            // not a value near it.
            EXPECT_TRUE(!c.xPinned || p.x == kMap.x);
            EXPECT_TRUE(!c.zPinned || p.z == kMap.z);
            // A width of 20 allows at most 10 to either side of the centre, and a width of 0
            // allows no deviation.
            EXPECT_LE(std::abs(p.x - kMap.x), c.size.x * 0.5f);
            EXPECT_LE(std::abs(p.z - kMap.z), c.size.z * 0.5f);
            xVaried = xVaried || p.x != kMap.x;
            zVaried = zVaried || p.z != kMap.z;
        }
        EXPECT_EQ(xVaried, !c.xPinned) << "size " << c.size.x << ", " << c.size.z;
        EXPECT_EQ(zVaried, !c.zPinned) << "size " << c.size.x << ", " << c.size.z;
    }
}

TEST_F(Search, EveryBlockingTagRejectsTheCandidateOtherTagsDoNot) {
    struct Case {
        const char* tag;
        bool trigger;
        bool rejects;
    };
    // The rejecting tags appear both as trigger and as solid, which shows that the tag decides and
    // the collider's kind does not.
    const Case cases[] = {
        {"Goal", true, true},         {"Goal", false, true},
        {"Player", false, true},      {"Player", true, true},
        {"Body", false, true},        {"Body", true, true},
        {"DeadStar", true, true},     {"DeadStar", false, true},
        {"Hazzard", false, true},     {"Hazzard", true, true},
        {"Teleport", true, true},     {"Teleport", false, true},
        {"World", false, false},      {"Untagged", false, false},
        {"KillFloor", true, false},   {"BodyClickTrigger", true, false},
        {"Projectile", false, false},
    };
    for (const Case& c : cases) {
        TestWorld fresh;
        fresh.Load(MapScene(1, {20, 1, 20}));
        Object& blocker = fresh.GetScene().CreateObject("Blocker");
        blocker.tag = c.tag;
        blocker.GetTransform().SetPosition(kMap + Vector3(5, 1, 5));
        auto& sphere = blocker.AddComponent<SphereCollider>();
        sphere.isTrigger = c.trigger;
        // The first candidate, (105, 55), lies right on the blocker and the second, (95, 45),
        // about 14 units away from it. The x that comes back therefore tells whether the first one
        // was refused: 95 if it was, 105 if not.
        fresh.engine.GetRandom().Script({kMap.z + 5, kMap.x + 5, kMap.z - 5, kMap.x - 5});
        const Vector3 p =
            SpawnPointSearch(fresh.Get("Map"), *fresh.GetScene().FindTemplate("Thing"), {}).Find();
        const float expectedX = c.rejects ? kMap.x - 5 : kMap.x + 5;
        EXPECT_EQ(p.x, expectedX) << c.tag << (c.trigger ? " (trigger)" : " (solid)");
    }
}

TEST_F(Search, TheClearanceSphereIsAsWideAsTheTemplatesXScale) {
    struct Case {
        const char* prefab;
        float blockerDistance; // from the first candidate to the blocker's centre (radius 0.5)
        bool rejects;
    };
    // The limit is the template's x scale plus the blocker's radius: 1 + 0.5 = 1.5 for Thing and 2
    // + 0.5 = 2.5 for Wide, with one case just to each side. Tall at 1.6 is accepted, so its y
    // scale of 3 does not widen the sphere.
    for (const Case c : {Case{"Thing", 1.4f, true}, Case{"Thing", 1.6f, false}, Case{"Tall", 1.6f, false},
                         Case{"Wide", 2.4f, true}, Case{"Wide", 2.6f, false}}) {
        TestWorld fresh;
        fresh.Load(MapScene(1, {20, 1, 20}));
        Object& blocker = fresh.GetScene().CreateObject("Blocker");
        blocker.tag = "Goal";
        blocker.GetTransform().SetPosition(kMap + Vector3(c.blockerDistance, 1, 0));
        blocker.AddComponent<SphereCollider>().isTrigger = true;
        // The first candidate is the map's centre, from which the blocker's distance is measured
        // along x. The second is 8 units off on both axes, clear of the blocker in each case.
        fresh.engine.GetRandom().Script({kMap.z, kMap.x, kMap.z - 8, kMap.x - 8});
        const Vector3 p =
            SpawnPointSearch(fresh.Get("Map"), *fresh.GetScene().FindTemplate(c.prefab), {}).Find();
        EXPECT_EQ(p.x == kMap.x - 8, c.rejects) << c.prefab << " at " << c.blockerDistance;
    }
}

TEST_F(Search, OnlyWorldLayerGroundWithinFiftyBelowCounts) {
    struct Case {
        float groundDepth;
        const char* layer;
        bool found;
    };
    // The first three cases bracket the reach of fifty on the right layer. The last two keep the
    // ground close, so that the layer is the sole reason for failing.
    for (const Case c : {Case{1, "World", true}, Case{49.5f, "World", true}, Case{50.5f, "World", false},
                         Case{1, "KillFloor", false}, Case{1, "Default", false}}) {
        TestWorld fresh;
        fresh.Load(MapScene(c.groundDepth, {20, 1, 20}, c.layer));
        int reports = 0;
        (void)SpawnPointSearch(fresh.Get("Map"), *fresh.GetScene().FindTemplate("Thing"), [&] {
            ++reports;
        }).Find();
        // A failed search must report exactly once, however many candidates it went through. The
        // position is ignored, since it says nothing about success.
        EXPECT_EQ(reports, c.found ? 0 : 1) << "ground " << c.groundDepth << " below on " << c.layer;
    }
}

TEST_F(Search, GivesUpAfterThreeThousandCandidatesReportsOnceAndReturnsTheLastOne) {
    Load(80); // no ground within reach
    // One fewer than the limit, because the distinct candidate queued after the loop is to be the
    // last one tried: 2999 + 1 = 3000.
    for (int i = 0; i < SpawnPointSearch::kMaxAttempts - 1; ++i) {
        Candidates({{1, 1}});
    }
    Candidates({{-2.5f, 7.5f}, {9, 9}}); // the last candidate, and one that is never drawn
    const Vector3 p = Find();
    EXPECT_EQ(failures, 1);
    // The last candidate is returned at the usual height of 1.5, although no ground was found
    // under it.
    EXPECT_EQ(p, Vector3(kMap.x - 2.5f, 1.5f, kMap.z + 7.5f));
    // The two numbers left over are the z and x of the (9, 9) pair. Fewer would mean a candidate
    // too many, more would mean the search stopped early.
    EXPECT_EQ(GetRandom().ScriptedLeft(), 2u) << "exactly 3000 candidates, z and x each";
}

TEST_F(Search, AMapWithoutSpawnAreaOffersNoPlace) {
    Load(1, {20, 1, 20}, "World", false);
    const Vector3 p = Find();
    EXPECT_EQ(failures, 1);
    // The fallback is the map's own position, (100, 0, 50), with no half height added.
    EXPECT_EQ(p, kMap);
}

} // namespace
