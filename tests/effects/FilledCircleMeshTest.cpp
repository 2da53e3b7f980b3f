// The filled disc: its fan layout, its bounds and name, the correction of too few segments, and
// when it is rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/effects/BuildFilledCircleMesh.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/TestWorld.h"

namespace {
// These tests load a scene with a disc component and compare the mesh in its MeshFilter with
// positions, indices and bounds worked out by hand. The mesh is already built when loading
// returns, while later field changes show only after a frame, so where a test calls Frame is part
// of what it checks. Mesh::Version tells whether a rebuild happened, and comparing addresses tells
// whether it happened in the same mesh. The last tests settle which mesh may be written to: one
// made for each copy, one shared by the scene, or a built-in shape.
constexpr float kTolerance = 1e-4f;

// A point at radius r, `degrees` from +Y towards +X, in the XY plane.
Vector3 Polar(double r, double degrees) {
    // Sine for x and cosine for y put 0 degrees at the top and 90 degrees at +X: Polar(2, 120) is
    // about (1.732, -1, 0).
    const double a = degrees * 3.14159265358979323846 / 180.0;
    return {static_cast<float>(r * std::sin(a)), static_cast<float>(r * std::cos(a)), 0.0f};
}

void ExpectNear(const std::vector<Vector3>& actual, const std::vector<Vector3>& expected) {
    // A failed size check leaves only this helper, before the loop could read past the shorter
    // list; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, kTolerance) << "vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, kTolerance) << "vertex " << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, kTolerance) << "vertex " << i;
    }
}

// One object "Disc" carrying the component with the given fields, e.g. R"("radius": 2)".
std::string DiscScene(const std::string& fields = "", const std::string& otherComponents = "") {
    // The comma is added only when fields are given, since a trailing one would break the JSON.
    // otherComponents stands ahead of the disc and must bring its own trailing comma.
    const std::string comma = fields.empty() ? "" : ", ";
    return R"({"objects": [{"name": "Disc", "components": [)" + otherComponents +
           R"({"type": "BuildFilledCircleMesh")" + comma + fields + "}]}]}";
}

class FilledCircle : public ::testing::Test {
protected:
    void LoadDisc(const std::string& fields = "", const std::string& otherComponents = "") {
        world.Load(DiscScene(fields, otherComponents));
    }
    BuildFilledCircleMesh& Disc() { return world.Get<BuildFilledCircleMesh>("Disc"); }
    // The filter is asked again on each call, so a replaced mesh is noticed. The mesh must not be
    // null here; the test that drops it checks that first.
    Mesh& Shown() { return *world.Get<MeshFilter>("Disc").mesh; }

    TestWorld world;
};

// Vertices start with the centre, followed by the rim in order, so n elements need n + 1 vertices
// and 3n indices.
struct FanCase {
    const char* name;
    int elements;
    float radius;
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
};

TEST_F(FilledCircle, FanLayoutMatchesTheTable) {
    // clang-format off
    const std::vector<FanCase> cases{
        {"3 segments", 3, 2.0f,
         {{0, 0, 0}, Polar(2, 0), Polar(2, 120), Polar(2, 240)},
         {0, 1, 2, 0, 2, 3, 0, 3, 1}},
        {"16 segments", 16, 1.0f,
         {{0, 0, 0},         Polar(1, 0),     Polar(1, 22.5),  Polar(1, 45),    Polar(1, 67.5),  Polar(1, 90),
          Polar(1, 112.5),   Polar(1, 135),   Polar(1, 157.5), Polar(1, 180),   Polar(1, 202.5), Polar(1, 225),
          Polar(1, 247.5),   Polar(1, 270),   Polar(1, 292.5), Polar(1, 315),   Polar(1, 337.5)},
         {0, 1, 2,  0, 2, 3,   0, 3, 4,   0, 4, 5,   0, 5, 6,   0, 6, 7,   0, 7, 8,   0, 8, 9,
          0, 9, 10, 0, 10, 11, 0, 11, 12, 0, 12, 13, 0, 13, 14, 0, 14, 15, 0, 15, 16, 0, 16, 1}},
    };
    // clang-format on
    for (const FanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A world for each case keeps the name "Disc" unique, so Get cannot find the disc of the
        // case before.
        TestWorld fresh;
        fresh.Load(DiscScene("\"elements\": " + std::to_string(c.elements) + ", \"radius\": " +
                             std::to_string(c.radius) + R"(, "uv1": [0.25, 0.5], "uv2": [0.75, 1])"));
        const Mesh& mesh = *fresh.Get<MeshFilter>("Disc").mesh;
        ExpectNear(mesh.vertices, c.vertices);
        // Triangle i is the centre, rim vertex i and the next one. The last wraps back to rim
        // vertex 1, not to the centre: with 3 segments it is 0, 3, 1.
        EXPECT_EQ(mesh.triangles, c.triangles);
        ASSERT_EQ(mesh.uv.size(), c.vertices.size());
        EXPECT_EQ(mesh.uv[0], Vector2(0.25f, 0.5f)) << "the centre samples uv1";
        for (std::size_t i = 1; i < mesh.uv.size(); ++i) {
            EXPECT_EQ(mesh.uv[i], Vector2(0.75f, 1.0f)) << "rim vertex " << i << " samples uv2";
        }
        EXPECT_EQ(mesh.normals, std::vector<Vector3>(c.vertices.size(), Vector3(0, 0, 1)));
        EXPECT_EQ(mesh.bounds.center, Vector3::Zero());
        // The size follows the radius and not the segment count: radius 2 gives (4, 0.1, 4).
        EXPECT_EQ(mesh.bounds.size, Vector3(2 * c.radius, 0.1f, 2 * c.radius));
    }
}

TEST_F(FilledCircle, RimStartsAtTopAndRunsTowardsPlusX) {
    LoadDisc(R"("elements": 16, "radius": 1)");
    const Mesh& mesh = Shown();
    EXPECT_NEAR(mesh.vertices[1].y, 1.0f, kTolerance);
    // Sixteen segments are 22.5 degrees apart, so the second rim vertex is at sin 22.5° = 0.382683
    // and cos 22.5° = 0.923880. A rim running the other way would give a negative x.
    EXPECT_NEAR(mesh.vertices[2].x, 0.382683f, kTolerance);
    EXPECT_NEAR(mesh.vertices[2].y, 0.923880f, kTolerance);
}

TEST_F(FilledCircle, DefaultsGiveANamedSixteenSegmentDiscWithRendererAdded) {
    LoadDisc();
    EXPECT_NE(world.Get("Disc").GetComponent<MeshRenderer>(), nullptr) << "a missing renderer is added";
    const Mesh& mesh = Shown();
    // The component and the filter hold the same mesh, not two equal ones.
    EXPECT_EQ(&mesh, Disc().mesh.get());
    EXPECT_EQ(mesh.name, "Filled Circle Mesh for Disc");
    // 16 rim vertices and the centre make 17, and 16 triangles make 48 indices. The size of 100
    // below comes from a default radius of 50.
    EXPECT_EQ(mesh.vertices.size(), 17u);
    EXPECT_EQ(mesh.triangles.size(), 48u);
    EXPECT_EQ(mesh.bounds.size, Vector3(100, 0.1f, 100));
}

TEST_F(FilledCircle, DumpShowsTheBuiltMesh) {
    LoadDisc(R"("elements": 3)");
    world.Frame();
    const nlohmann::json dump = nlohmann::json::parse(world.Dump());
    for (const auto& object : dump["objects"]) {
        for (const auto& component : object["components"]) {
            if (component["type"] == "BuildFilledCircleMesh") {
                // The dump gives counts, not the lists: 3 rim vertices and the centre, then 3
                // triangles of 3 indices.
                EXPECT_EQ(component["fields"]["mesh"]["vertices"], 4);
                EXPECT_EQ(component["fields"]["mesh"]["indices"], 9);
                // Leaving at the first disc means the failure below is reached only when the dump
                // holds none.
                return;
            }
        }
    }
    FAIL() << "no disc in the dump";
}

TEST_F(FilledCircle, TooFewSegmentsWarnOnceBuildThreeAndRebuildOnceMore) {
    for (const int elements : {2, 0, -4}) {
        SCOPED_TRACE(elements);
        // The log starts empty with each world, so the single warning expected below belongs to
        // this count alone.
        TestWorld fresh;
        fresh.Load(
            R"({"objects": [{"name": "Disc", "components": [{"type": "BuildFilledCircleMesh", "elements": )" +
            std::to_string(elements) + "}]}]}");
        const BuildFilledCircleMesh& disc = fresh.Get<BuildFilledCircleMesh>("Disc");
        const Mesh& mesh = *fresh.Get<MeshFilter>("Disc").mesh;
        // The correction is written back to the field itself, so the component no longer holds the
        // bad value after loading.
        EXPECT_EQ(disc.elements, 3);
        EXPECT_EQ(mesh.vertices.size(), 4u);
        EXPECT_EQ(mesh.triangles.size(), 9u);
        // The version is read before any frame, so the one extra rebuild of the first tick can be
        // told from the build at creation.
        const unsigned afterCreation = mesh.Version();
        fresh.Frame();
        EXPECT_NE(mesh.Version(), afterCreation) << "the first tick sees the corrected count and rebuilds";
        const unsigned afterRebuild = mesh.Version();
        fresh.Frames(3);
        EXPECT_EQ(mesh.Version(), afterRebuild) << "then it stays built";
        EXPECT_EQ(fresh.LogCount("Number of elements can't be < 3"), 1);
        const auto& lines = fresh.GetLog().Lines();
        const auto warning = std::find_if(lines.begin(), lines.end(), [](const Log::Line& l) {
            return l.text == "Number of elements can't be < 3";
        });
        ASSERT_NE(warning, lines.end());
        EXPECT_EQ(warning->level, Log::Level::Warning);
    }
}

TEST_F(FilledCircle, ChangesRebuildTheSameMeshInTheNextFrameAndOnlyThen) {
    LoadDisc(R"("radius": 5)");
    // The first tick is passed before the version is noted, so the comparison below covers only
    // settled frames.
    world.Frame();
    const Mesh* before = &Shown();
    const unsigned version = before->Version();
    world.Frames(3);
    EXPECT_EQ(Shown().Version(), version) << "an unchanged disc is not rebuilt";

    Disc().radius = 8;
    // Setting the field only stores a number; the disc notices the difference on its next tick.
    EXPECT_EQ(Shown().Version(), version) << "nothing happens before the frame";
    world.Frame();
    EXPECT_EQ(&Shown(), before) << "the same mesh object";
    EXPECT_NEAR(Shown().vertices[1].y, 8.0f, kTolerance);
    // The bounds must follow the radius too, 2 × 8 = 16, or culling would go on using the old
    // size.
    EXPECT_EQ(Shown().bounds.size, Vector3(16, 0.1f, 16));

    Disc().elements = 5;
    world.Frame();
    EXPECT_EQ(&Shown(), before);
    EXPECT_EQ(Shown().vertices.size(), 6u);
}

TEST_F(FilledCircle, WithoutNormalsTheMeshCarriesNone) {
    LoadDisc(R"("generateNormals": false)");
    EXPECT_TRUE(Shown().normals.empty());
    // The component's own list must be empty as well, not just the mesh's.
    EXPECT_TRUE(Disc().AllNormals().empty());
}

TEST_F(FilledCircle, ALostMeshIsMadeAgain) {
    LoadDisc();
    // Both holders are cleared, since either one would keep the old mesh alive and there would be
    // nothing to make again.
    world.Get<MeshFilter>("Disc").mesh.reset();
    Disc().mesh.reset();
    world.Frame();
    ASSERT_NE(world.Get<MeshFilter>("Disc").mesh, nullptr);
    EXPECT_EQ(Shown().vertices.size(), 17u);
}

TEST_F(FilledCircle, EachCopyGetsAMeshOfItsOwn) {
    world.Load(R"({
      "templates": [{"name": "Spot", "components": [{"type": "MeshFilter", "mesh": "quad"}, {"type": "MeshRenderer"},
                                                  {"type": "BuildFilledCircleMesh", "elements": 4}]}],
      "objects": []
    })");
    // The template names the built-in quad, which its copies would share if the disc wrote into
    // the mesh it was given.
    const Object& tpl = *world.GetScene().FindTemplate("Spot");
    Object& a = world.GetScene().Instantiate(tpl);
    Object& b = world.GetScene().Instantiate(tpl);
    // Only the second copy changes, after both exist. If they shared a mesh, both would show the
    // same radius instead of 50 and 3.
    b.GetComponent<BuildFilledCircleMesh>()->radius = 3;
    world.Frame();
    const Mesh& meshA = *a.GetComponent<MeshFilter>()->mesh;
    const Mesh& meshB = *b.GetComponent<MeshFilter>()->mesh;
    EXPECT_NE(&meshA, &meshB);
    EXPECT_NEAR(meshA.vertices[1].y, 50.0f, kTolerance);
    EXPECT_NEAR(meshB.vertices[1].y, 3.0f, kTolerance);
    // A disc of 4 segments has 5 vertices, so a count of 4 shows that the quad was not built over.
    EXPECT_EQ(Mesh::Primitive("quad")->vertices.size(), 4u) << "the template's quad is left alone";
}

TEST_F(FilledCircle, KeepingTheSceneMeshRebuildsItInPlaceButNeverABuiltInShape) {
    // Two discs share one mesh they did not make: both show the last build.
    LoadDisc(R"("createNewMeshInAwake": false)", R"({"type": "MeshFilter"}, )");
    Object& disc = world.Get("Disc");
    auto shared = std::make_shared<Mesh>();
    shared->name = "shared";
    // The mesh is put in by hand after loading and before the copy is made, so the twin receives
    // the same one.
    disc.GetComponent<MeshFilter>()->mesh = shared;
    Object& twin = world.GetScene().Instantiate(disc);
    // The different radius marks whose build is in the mesh: 50 for the first disc, 7 for the
    // twin.
    twin.GetComponent<BuildFilledCircleMesh>()->radius = 7;
    world.Frame();
    EXPECT_EQ(disc.GetComponent<MeshFilter>()->mesh, shared);
    EXPECT_EQ(twin.GetComponent<MeshFilter>()->mesh, shared);
    // A mesh the disc did not make keeps its name; the generated name goes to meshes it makes
    // itself.
    EXPECT_EQ(shared->name, "shared");
    EXPECT_EQ(shared->vertices.size(), 17u);
    // Both discs write to the mesh in the same frame and the later one wins, so the result depends
    // on the order in which they tick.
    EXPECT_NEAR(shared->vertices[1].y, 7.0f, kTolerance) << "the twin built last";

    TestWorld other;
    other.Load(DiscScene(R"("createNewMeshInAwake": false, "elements": 3)",
                         R"({"type": "MeshFilter", "mesh": "cube"}, )"));
    other.Frame();
    // A built-in shape is one object shared by name. Here the disc makes a mesh of its own even
    // though createNewMeshInAwake is false, and the cube keeps its 24 vertices, 4 for each of 6
    // faces.
    EXPECT_EQ(Mesh::Primitive("cube")->vertices.size(), 24u) << "every other cube keeps its shape";
    const Mesh& own = *other.Get<MeshFilter>("Disc").mesh;
    EXPECT_EQ(own.name, "Filled Circle Mesh for Disc");
    EXPECT_EQ(own.vertices.size(), 4u);
}
} // namespace
