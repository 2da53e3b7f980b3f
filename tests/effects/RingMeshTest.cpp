// The ring: full rings, arcs and tapered end pieces as laid out, which angle inputs draw what,
// and when a ring is rebuilt (changed inputs, a pulse, a lost mesh, a forced refresh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/effects/BuildCircleMesh.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/TestWorld.h"

namespace {
// An absolute tolerance. The largest radius compared through it is 60, where neighbouring floats
// are about 4e-6 apart, so rounding passes while a wrong angle or radius fails.
constexpr float kTolerance = 1e-4f;

// A point at radius r, `degrees` from +Y towards +X, in the XY plane.
Vector3 Polar(double r, double degrees) {
    // Sine goes to x and cosine to y, so 0 degrees is straight up and angles grow clockwise with X
    // to the right: Polar(1, 90) is (1, 0) and Polar(1, -30) is about (-0.5, 0.87). The work is
    // done in double and narrowed once at the end.
    const double a = degrees * 3.14159265358979323846 / 180.0;
    return {static_cast<float>(r * std::sin(a)), static_cast<float>(r * std::cos(a)), 0.0f};
}

// Uses EXPECT rather than ASSERT, so a misplaced vertex reports each wrong coordinate and the test
// goes on to the next vertex.
void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// One object "Ring" carrying the component with the given fields, e.g. R"("addCaps": true)".
std::string RingScene(const std::string& fields = "", const std::string& otherComponents = "") {
    // Without fields the comma must go too, since JSON allows none before a closing brace.
    // otherComponents stands in front of the ring and has to bring its own trailing comma.
    const std::string comma = fields.empty() ? "" : ", ";
    return R"({"objects": [{"name": "Ring", "components": [)" + otherComponents +
           R"({"type": "BuildCircleMesh")" + comma + fields + "}]}]}";
}

// Each test gets its own world. Tests that loop over cases leave it unloaded and make a TestWorld
// per case, so no mesh or clock carries over from one case to the next.
class Ring : public ::testing::Test {
protected:
    void LoadRing(const std::string& fields = "") { world.Load(RingScene(fields)); }
    BuildCircleMesh& Component() { return world.Get<BuildCircleMesh>("Ring"); }
    // Looks the mesh up through the filter at each call, so it follows a mesh that has been
    // replaced. The filter must hold one when this is called.
    Mesh& Shown() { return *world.Get<MeshFilter>("Ring").mesh; }
    bool RendererShown() { return world.Get<MeshRenderer>("Ring").IsEnabled(); }

    TestWorld world;
};

const Vector2 kIn{0.25f, 0.5f}; // uv1 in the layout table
const Vector2 kOut{0.75f, 1.0f};
// The shift is in u alone: 0.25 becomes 1.25 and 0.75 becomes 1.75, while v stays as on the arc.
const Vector2 kCapIn{1.25f, 0.5f}; // end pieces sample one texture width further on
const Vector2 kCapOut{1.75f, 1.0f};

// Vertices come in pairs, inner then outer, one pair per direction, so direction i owns indices 2i
// and 2i + 1. End pieces add the start pair and then the end pair after the arc's own.
struct RingCase {
    const char* name;
    std::string fields;
    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
};

// The quad from pair i to the next is (2i, 2i+1, 2i+3) and (2i, 2i+3, 2i+2); a full ring wraps the
// last quad to pair 0. With end pieces, the end quad follows the arc's quads and the start quad
// comes last, split along its other diagonal but wound the same way. The tapers expected in these
// tests, 30, 16 and 7.6 degrees for width-to-radius ratios of 1, 0.5 and 0.2, all fit 2 + 28 *
// ratio.
TEST_F(Ring, LayoutMatchesTheTable) {
    // clang-format off
    const std::vector<RingCase> cases{
        {"3 directions, full ring", R"("elements": 3, "innerRadius": 1, "circleWidth": 1)",
         {Polar(1, 0), Polar(2, 0), Polar(1, 120), Polar(2, 120), Polar(1, 240), Polar(2, 240)},
         {kIn, kOut, kIn, kOut, kIn, kOut},
         {0, 1, 3, 0, 3, 2,   2, 3, 5, 2, 5, 4,   4, 5, 1, 4, 1, 0}},
        {"16 directions, quarter arc", R"("elements": 16, "endAngle": 90, "innerRadius": 1, "circleWidth": 1)",
         {Polar(1, 0), Polar(2, 0), Polar(1, 22.5), Polar(2, 22.5), Polar(1, 45), Polar(2, 45),
          Polar(1, 67.5), Polar(2, 67.5), Polar(1, 90), Polar(2, 90)},
         {kIn, kOut, kIn, kOut, kIn, kOut, kIn, kOut, kIn, kOut},
         {0, 1, 3, 0, 3, 2,   2, 3, 5, 2, 5, 4,   4, 5, 7, 4, 7, 6,   6, 7, 9, 6, 9, 8}},
        {"16 directions, quarter arc with end pieces (width = radius: 30 degree taper)",
         R"("elements": 16, "endAngle": 90, "innerRadius": 1, "circleWidth": 1, "addCaps": true)",
         {Polar(1, 0), Polar(2, 0), Polar(1, 22.5), Polar(2, 22.5), Polar(1, 45), Polar(2, 45),
          Polar(1, 67.5), Polar(2, 67.5), Polar(1, 90), Polar(2, 90),
          Polar(1, -30), Polar(2, -30), Polar(1, 120), Polar(2, 120)},
         {kIn, kOut, kIn, kOut, kIn, kOut, kIn, kOut, kIn, kOut, kCapIn, kCapOut, kCapIn, kCapOut},
         {0, 1, 3, 0, 3, 2,   2, 3, 5, 2, 5, 4,   4, 5, 7, 4, 7, 6,   6, 7, 9, 6, 9, 8,
          8, 9, 13, 8, 13, 12,   10, 11, 0, 11, 1, 0}},
        {"3 directions, one-step arc with end pieces (width half the radius: 16 degree taper)",
         R"("elements": 3, "endAngle": 120, "innerRadius": 2, "circleWidth": 1, "addCaps": true)",
         {Polar(2, 0), Polar(3, 0), Polar(2, 120), Polar(3, 120),
          Polar(2, -16), Polar(3, -16), Polar(2, 136), Polar(3, 136)},
         {kIn, kOut, kIn, kOut, kCapIn, kCapOut, kCapIn, kCapOut},
         {0, 1, 3, 0, 3, 2,   2, 3, 7, 2, 7, 6,   4, 5, 0, 5, 1, 0}},
    };
    // clang-format on
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld fresh;
        // The texture fields are joined with a leading comma, so a case must name at least one
        // field of its own.
        fresh.Load(RingScene(c.fields + R"(, "uv1": [0.25, 0.5], "uv2": [0.75, 1])"));
        const Mesh& mesh = *fresh.Get<MeshFilter>("Ring").mesh;
        // Stops the test on a wrong count, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(mesh.vertices.size(), c.vertices.size());
        for (std::size_t i = 0; i < c.vertices.size(); ++i) {
            ExpectNear(mesh.vertices[i], c.vertices[i], "vertex " + std::to_string(i));
        }
        // Exact comparison works here because these quarter steps have exact float values, also
        // after one is added.
        EXPECT_EQ(mesh.uv, c.uvs);
        EXPECT_EQ(mesh.triangles, c.triangles);
        EXPECT_EQ(mesh.normals, std::vector<Vector3>(c.vertices.size(), Vector3(0, 0, 1)))
            << "every vertex faces +Z, end pieces included";
    }
}

// Sixty directions are 6 degrees apart. A full ring has as many quads as pairs, so 60 pairs give
// 120 vertices and 60 * 6 = 360 indices.
TEST_F(Ring, DefaultsMakeAFullRingOfSixtyPairsClosingOntoTheFirst) {
    LoadRing();
    EXPECT_NE(world.Get("Ring").GetComponent<MeshRenderer>(), nullptr) << "a missing renderer is added";
    const Mesh& mesh = Shown();
    EXPECT_EQ(mesh.name, "Circle Mesh for Ring");
    EXPECT_EQ(mesh.vertices.size(), 120u);
    ASSERT_EQ(mesh.triangles.size(), 360u);
    // The last quad joins pair 59 (118, 119) back to pair 0 (0, 1). No duplicate pair is laid at
    // 360 degrees.
    EXPECT_EQ(std::vector<int>(mesh.triangles.end() - 6, mesh.triangles.end()),
              (std::vector<int>{118, 119, 1, 118, 1, 0}));
    // Vertex 118 is the inner one of direction 59, at 59 * 6 = 354 degrees.
    ExpectNear(mesh.vertices[118], Polar(50, 354), "last inner vertex");
    EXPECT_EQ(mesh.bounds.center, Vector3::Zero());
    EXPECT_EQ(mesh.bounds.size, Vector3(60, 0.1f, 60)) << "the outer radius, not the diameter";
    EXPECT_TRUE(Component().fullCircle);
    EXPECT_EQ(Component().count, 60);
}

// The dump gives the mesh as counts of vertices and indices, not as the lists themselves.
TEST_F(Ring, DumpShowsTheBuiltMesh) {
    LoadRing();
    world.Frame();
    const nlohmann::json dump = nlohmann::json::parse(world.Dump());
    for (const auto& object : dump["objects"]) {
        for (const auto& component : object["components"]) {
            if (component["type"] == "BuildCircleMesh") {
                EXPECT_EQ(component["fields"]["mesh"]["vertices"], 120);
                EXPECT_EQ(component["fields"]["mesh"]["indices"], 360);
                return;
            }
        }
    }
    // Reached when the loops found no ring. Without it a dump that lacks the component would pass
    // with nothing checked.
    FAIL() << "no ring in the dump";
}

// An open arc keeps a pair at both ends: 180 / 6 = 30 steps need 31 pairs, or 62 vertices, and 30
// quads, or 180 indices. End pieces add two pairs and two quads, which makes 66 and 192.
TEST_F(Ring, HalfRingHasThirtyOnePairsAndItsEndPiecesTaperSevenPointSixDegrees) {
    LoadRing(R"("endAngle": 180)");
    EXPECT_EQ(Shown().vertices.size(), 62u);
    EXPECT_EQ(Shown().triangles.size(), 180u);
    ExpectNear(Shown().vertices[60], Polar(50, 180), "last pair at 180 degrees");

    TestWorld capped;
    capped.Load(RingScene(R"("endAngle": 180, "addCaps": true)"));
    const Mesh& mesh = *capped.Get<MeshFilter>("Ring").mesh;
    ASSERT_EQ(mesh.vertices.size(), 66u);
    EXPECT_EQ(mesh.triangles.size(), 192u);
    // The arc's own vertices end at 61, so the start piece is 62 and 63 and the end piece 64 and
    // 65. The taper depends on width over radius, here 10 / 50, and reaches outwards from both
    // ends of the arc.
    ExpectNear(mesh.vertices[62], Polar(50, -7.6), "start piece, inner");
    ExpectNear(mesh.vertices[63], Polar(60, -7.6), "start piece, outer");
    ExpectNear(mesh.vertices[64], Polar(50, 187.6), "end piece, inner");
    ExpectNear(mesh.vertices[65], Polar(60, 187.6), "end piece, outer");
}

// count is the number of 6-degree directions within the clamped angles, both ends included. From 0
// to 6 that is two, enough for one quad; from 0 to 5 it is one, which spans no surface. A full
// circle counts 60 and not 61, since 360 falls on 0.
TEST_F(Ring, AnglesOutsideTheCircleAreClampedAndTooNarrowArcsHideTheRenderer) {
    struct Case {
        float startAngle, endAngle;
        bool shown, fullCircle;
        int count;
    };
    const Case cases[] = {
        {-30, 360, true, true, 60},  // a negative start is 0
        {0, 400, true, true, 60},    // an end past 360 is 360
        {0, 6, true, false, 2},      // the narrowest arc that draws
        {0, 5, false, false, 1},     // one direction only
        {200, 100, false, false, 0}, // reversed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startAngle) + " to " + std::to_string(c.endAngle));
        TestWorld fresh;
        // The scene brings its own renderer, so the check does not rest on the ring having added
        // one for an arc that draws nothing.
        fresh.Load(RingScene("\"startAngle\": " + std::to_string(c.startAngle) +
                                 ", \"endAngle\": " + std::to_string(c.endAngle),
                             R"({"type": "MeshRenderer"}, )"));
        fresh.Frame();
        const BuildCircleMesh& ring = fresh.Get<BuildCircleMesh>("Ring");
        EXPECT_EQ(fresh.Get<MeshRenderer>("Ring").IsEnabled(), c.shown);
        EXPECT_EQ(ring.fullCircle, c.fullCircle);
        EXPECT_EQ(ring.count, c.count);
        // Both full-circle cases must match the default ring's 60 quads, which shows that the
        // clamped part adds no geometry.
        if (c.fullCircle) {
            EXPECT_EQ(fresh.Get<MeshFilter>("Ring").mesh->triangles.size(), 360u);
        }
    }
}

// Hiding must not make the ring forget that it has to show again. The angles return to those of
// the mesh already built, so comparing angles alone would find no change and leave the renderer
// off.
TEST_F(Ring, AHiddenArcShowsAgainWhenItsAnglesComeBack) {
    LoadRing(R"("endAngle": 180)");
    world.Frame();
    Component().startAngle = 200;
    Component().endAngle = 100;
    world.Frame();
    EXPECT_FALSE(RendererShown());

    Component().startAngle = 0;
    Component().endAngle = 180;
    world.Frame();
    EXPECT_TRUE(RendererShown()) << "back to the angles of the last mesh";
    EXPECT_EQ(Shown().vertices.size(), 62u);

    // A new arc after the return still rebuilds: 0 to 90 degrees holds 16 directions, so 32
    // vertices.
    Component().endAngle = 90;
    world.Frame();
    EXPECT_EQ(Shown().vertices.size(), 32u);
}

// The first two inputs lie outside the circle and the third falls between directions. If the raw
// fields were compared with clamped or rounded values, such a ring would look changed at each
// frame and be rebuilt for nothing.
TEST_F(Ring, AnUnchangedRingIsNotRebuiltWhateverItsAngles) {
    for (const char* angles :
         {R"("startAngle": -30)", R"("endAngle": 400)", R"("startAngle": 10, "endAngle": 100)"}) {
        SCOPED_TRACE(angles);
        TestWorld fresh;
        fresh.Load(RingScene(angles));
        // Lets the first frame settle before the version is taken; the five frames that follow
        // must leave it alone.
        fresh.Frame();
        const Mesh& mesh = *fresh.Get<MeshFilter>("Ring").mesh;
        const unsigned version = mesh.Version();
        fresh.Frames(5);
        EXPECT_EQ(mesh.Version(), version);
    }
}

// Watching the count of directions is not enough. End pieces start from the exact angles rather
// than the nearest direction, so moving the end from 100 to 101 keeps 15 directions but shifts
// that piece to 108.6 degrees.
TEST_F(Ring, ChangedCountOrAnglesRebuildEvenWhenTheNumberOfDirectionsStays) {
    // An arc from 10 to 100 degrees with end pieces: 15 directions, 12 to 96 degrees.
    struct Case {
        const char* change;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*apply)(BuildCircleMesh&);
        std::size_t movedVertex;
        Vector3 movedTo;
    };
    // Fifteen pairs fill vertices 0 to 29, so the start piece's inner vertex is 30 and the end
    // piece's is 32. With 61 elements the step is about 5.9 degrees; directions 2 to 16 fit, which
    // is again 15, and vertex 0 moves from 12 to about 11.8 degrees.
    const Case cases[] = {
        {"end angle", [](BuildCircleMesh& r) { r.endAngle = 101; }, 32, Polar(50, 101 + 7.6)},
        {"start angle", [](BuildCircleMesh& r) { r.startAngle = 11; }, 30, Polar(50, 11 - 7.6)},
        {"elements", [](BuildCircleMesh& r) { r.elements = 61; }, 0, Polar(50, 2 * 360.0 / 61)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TestWorld fresh;
        fresh.Load(RingScene(R"("startAngle": 10, "endAngle": 100, "addCaps": true)"));
        fresh.Frame();
        BuildCircleMesh& ring = fresh.Get<BuildCircleMesh>("Ring");
        ASSERT_EQ(ring.count, 15);
        c.apply(ring);
        fresh.Frame();
        EXPECT_EQ(ring.count, 15) << "the change keeps the number of directions";
        ExpectNear(fresh.Get<MeshFilter>("Ring").mesh->vertices[c.movedVertex], c.movedTo, "moved vertex");
    }
}

// The inner radius is 50 * (1 + 0.4 * sin(2t)), so it runs from 30 to 70 and passes the fixed
// outer radius of 60 near its peak.
TEST_F(Ring, APulsingRingSwingsItsRadiusAndIsRebuiltEveryFrame) {
    LoadRing(R"("innerSinTime": 2)");
    float smallest = 1e9f;
    float largest = 0.0f;
    for (int frame = 0; frame < 100; ++frame) { // 3.3 s, more than one period of pi seconds
        const unsigned version = Shown().Version();
        world.Frame();
        EXPECT_NE(Shown().Version(), version) << "frame " << frame;
        // Read after the frame, so it is the time that frame's build used; the time from before
        // would be one step behind.
        const float t = world.engine.GetTime().Seconds();
        const float inner = Shown().vertices[0].Magnitude();
        EXPECT_NEAR(inner, 50.0f * (1.0f + 0.4f * std::sin(2.0f * t)), 1e-3f);
        EXPECT_NEAR(Shown().vertices[1].Magnitude(), 60.0f, 1e-3f) << "the outer radius holds still";
        smallest = std::min(smallest, inner);
        largest = std::max(largest, inner);
    }
    // A frame advances the sine by 2/30 radian, so some sample lies within 1/30 radian of each
    // extreme and misses it by about 0.01, well inside the tolerance.
    EXPECT_NEAR(smallest, 30.0f, 0.1f);
    EXPECT_NEAR(largest, 70.0f, 0.1f);
    EXPECT_EQ(Shown().bounds.size, Vector3(60, 0.1f, 60)) << "bounds keep the resting radii";
}

// A rate counts as pulsing when it is not zero, whatever its sign. The outer rate swings the width
// and not the whole outer radius: 10 varies from 6 to 14, so the outer edge moves between 56 and
// 64.
TEST_F(Ring, ANegativePulseRatePulsesToo) {
    LoadRing(R"("outerSinTime": -2)");
    for (int frame = 0; frame < 5; ++frame) {
        const unsigned version = Shown().Version();
        world.Frame();
        EXPECT_NE(Shown().Version(), version);
        const float t = world.engine.GetTime().Seconds();
        EXPECT_NEAR(Shown().vertices[1].Magnitude(), 50.0f + 10.0f * (1.0f + 0.4f * std::sin(-2.0f * t)),
                    1e-3f);
    }
}

// The list stays empty rather than being filled with zeros, end pieces included.
TEST_F(Ring, WithoutNormalsTheMeshCarriesNone) {
    LoadRing(R"("generateNormals": false, "endAngle": 90, "addCaps": true)");
    EXPECT_TRUE(Shown().normals.empty());
}

TEST_F(Ring, ALostMeshIsMadeAgainAndAForcedRefreshRebuildsAnUnchangedRing) {
    LoadRing();
    // The filter and the component each hold the mesh, so both are cleared to make it truly lost.
    world.Get<MeshFilter>("Ring").mesh.reset();
    Component().mesh.reset();
    world.Frame();
    ASSERT_NE(world.Get<MeshFilter>("Ring").mesh, nullptr);
    EXPECT_EQ(Shown().vertices.size(), 120u);

    Component().uv1 = {0.5f, 0.5f}; // texture coordinates are not watched
    world.Frame();
    // The frame must leave the old coordinates in place, which proves that the next check sees the
    // work of the forced refresh.
    EXPECT_EQ(Shown().uv[0], Vector2(0, 0));
    Component().ForceRefreshMesh();
    EXPECT_EQ(Shown().uv[0], Vector2(0.5f, 0.5f)) << "no build was running, so it builds at once";
}

// The copies get different radii before the frame. If they shared a mesh, whichever was built last
// would set the radius of both.
TEST_F(Ring, EachCopyGetsAMeshOfItsOwn) {
    world.Load(
        R"({"templates": [{"name": "Halo", "components": [{"type": "BuildCircleMesh", "endAngle": 90}]}],
                   "objects": []})");
    const Object& tpl = *world.GetScene().FindTemplate("Halo");
    Object& a = world.GetScene().Instantiate(tpl);
    Object& b = world.GetScene().Instantiate(tpl);
    b.GetComponent<BuildCircleMesh>()->innerRadius = 20;
    world.Frame();
    const Mesh& meshA = *a.GetComponent<MeshFilter>()->mesh;
    const Mesh& meshB = *b.GetComponent<MeshFilter>()->mesh;
    EXPECT_NE(&meshA, &meshB);
    EXPECT_NEAR(meshA.vertices[0].Magnitude(), 50.0f, kTolerance);
    EXPECT_NEAR(meshB.vertices[0].Magnitude(), 20.0f, kTolerance);
}
} // namespace

namespace {
// A pulsing ring moves only its vertices from frame to frame; at every frame its mesh is exactly
// what a build from scratch at that moment gives, also after its arc turns without changing its
// number of directions.
TEST(PulsingRing, IsAtEveryFrameWhatAFreshBuildGives) {
    // The cases cover a pulsing width on a full ring, a pulsing inner radius with end pieces, and
    // a mesh without normals. In the second, 10 to 100 degrees becomes 13 to 103: its directions
    // move from 12 to 96 up to 18 to 102, still 15.
    const char* const fields[] = {
        R"("outerSinTime": 4)",
        R"("innerSinTime": 3, "startAngle": 10, "endAngle": 100, "addCaps": true)",
        R"("outerSinTime": 2, "generateNormals": false, "endAngle": 270, "addCaps": true)",
    };
    for (const char* f : fields) {
        SCOPED_TRACE(f);
        TestWorld world;
        world.Load(RingScene(f));
        BuildCircleMesh& ring = world.Get<BuildCircleMesh>("Ring");
        for (int frame = 0; frame < 12; ++frame) {
            // Turning halfway gives six frames at the old angles and six at the new, so the pulse
            // is checked again after the turn.
            if (frame == 6) { // the arc turns three degrees: the same count of directions, new angles
                ring.startAngle += 3.0f;
                ring.endAngle += 3.0f;
            }
            world.Frame();
            // Must be a copy. The forced refresh below rebuilds the ring's mesh, and a reference
            // could end up comparing the new build with itself.
            const Mesh moved = *world.Get<MeshFilter>("Ring").mesh;
            // No frame runs in between, so both builds see the same time and the same pulse.
            ring.ForceRefreshMesh(); // builds at once, from scratch
            const Mesh& fresh = *world.Get<MeshFilter>("Ring").mesh;
            ASSERT_EQ(moved.vertices.size(), fresh.vertices.size()) << "frame " << frame;
            for (std::size_t i = 0; i < fresh.vertices.size(); ++i) {
                // Exact on purpose: moving the vertices must give the same floats as a full build,
                // or small differences could hide a second formula.
                ASSERT_EQ(moved.vertices[i], fresh.vertices[i]) << "frame " << frame << ", vertex " << i;
            }
            EXPECT_EQ(moved.uv, fresh.uv) << "frame " << frame;
            EXPECT_EQ(moved.triangles, fresh.triangles) << "frame " << frame;
            EXPECT_EQ(moved.normals, fresh.normals) << "frame " << frame;
        }
    }
}
} // namespace
