// Drawing, read back pixel by pixel from a hidden window under a real display (Xvfb in CI): the
// ball where the camera projects it, the palette's alpha, the culling override, the UI where it
// is hit-tested, instanced debris, rebuilt meshes, text, trails and particles.
#include <gtest/gtest.h>

#include "app/WindowTestSupport.h"
#include "fakes/FakeAds.h"
#include "fakes/FakeLeaderboard.h"
#include "game/effects/DisableFrustrumCulling.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/UISystem.h"
#include "support/TestWorld.h"

#if PULLSTAR_HAS_WINDOW
#include "platform/backends/gl/FontAtlas.h"

namespace {

// The camera looks down at the origin from 8 up and 8 back; the background is its own colour.
const char* kBallScene = R"({"objects": [
  {"name": "Camera", "position": [0, 8, -8], "rotation": [45, 0, 0],
   "components": [{"type": "Camera", "backgroundColor": [0.05, 0.06, 0.08, 1]}]},
  {"name": "Ball", "scale": [2, 2, 2], "components": [
    {"type": "MeshFilter", "mesh": "sphere"},
    {"type": "MeshRenderer", "material": {"_Color": [0.9, 0.25, 0.1, 1]}}]}
]})";

const Color32 kBackground{13, 15, 20, 255}; // [0.05, 0.06, 0.08] in bytes

// Each test has a world of its own, while the rig comes from DrawingRig::Get and is held only as a
// plain pointer. A test that builds another world or game must lend the rig to that engine before
// drawing it.
class WindowRender : public ::testing::Test {
protected:
    // The display check comes first because the next lines use the rig without a null check.
    void SetUp() override {
        REQUIRE_DISPLAY();
        rig = DrawingRig::Get();
        rig->Lend(world.engine);
    }
    // This advances the world by one frame before reading the pixels. Tests that have already run
    // the frame they want call ReadFrame directly, so that nothing moves on in between.
    Image Draw() {
        world.Frame();
        return rig->Renderer().ReadFrame();
    }
    // The loaded scene needs an object named Camera with a Camera component. A point that cannot
    // be projected fails the test but still returns a default point, since a fatal assertion
    // cannot be used in a function that returns a value.
    Vector2 Screen(const Vector3& world_) {
        const auto at = world.Get<Camera>("Camera").WorldToScreenPoint(world_);
        EXPECT_TRUE(at.has_value());
        return at.value_or(Vector2());
    }
    const RenderStats& Stats() { return world.engine.GetRender().Stats(); }

    DrawingRig* rig = nullptr;
    TestWorld world;
};

// The ball is lit, so its exact bytes are not known in advance. The test checks the order of the
// channels instead: the material's 0.9, 0.25 and 0.1 must still come out as red over green over
// blue. The point at x = 3 lies two units clear of the sphere's surface and must show plain
// background.
TEST_F(WindowRender, TheBallShowsInItsColourWhereTheCameraProjectsIt) {
    world.Load(kBallScene);
    const Image frame = Draw();
    ASSERT_EQ(frame.width, DrawingRig::kWidth);
    const Vector2 ball = Screen({0, 0, 0});
    const Color32 centre = rig->At(frame, ball.x, ball.y);
    EXPECT_GT(centre.r, 120) << Describe(centre);
    EXPECT_GT(centre.r, 2 * centre.g) << "red leads, as in its material: " << Describe(centre);
    EXPECT_GT(centre.g, centre.b) << Describe(centre);
    EXPECT_TRUE(Near(rig->At(frame, 20, 20), kBackground, 1)) << "the corner is empty playfield";
    const Vector2 beside = Screen({3, 0, 0}); // the sphere's radius is 1
    EXPECT_TRUE(Near(rig->At(frame, beside.x, beside.y), kBackground, 1));
}

TEST_F(WindowRender, ThePalettesAlphaOfOneByteIsOpaqueAndOtherAlphasBlend) {
    world.Load(kBallScene);
    MeshRenderer& ball = world.Get<MeshRenderer>("Ball");
    const Vector2 at = Screen({0, 0, 0});
    // This reference is drawn with the material's alpha of 1. It already holds the effect of the
    // light, so the cases below can work out the expected blend without knowing the lighting.
    const Color32 opaque = rig->At(Draw(), at.x, at.y);

    struct Case {
        const char* what;
        float alpha;
        float coverage; // how much of the ball's own colour the pixel shows
    };
    const Case cases[] = {
        {"alpha 1/255, the palette's", 1.0f / 255.0f, 1.0f},
        {"alpha 0.5", 0.5f, 0.5f},
        {"alpha 0", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        ball.material.SetColor({0.9f, 0.25f, 0.1f, c.alpha});
        const Color32 pixel = rig->At(Draw(), at.x, at.y);
        // Ordinary blending over the background: an own channel of 200 over 13 at coverage 0.5
        // gives 106.5, which rounds to 107. Coverage is kept apart from alpha in the cases because
        // 1/255 has to cover fully.
        const auto mix = [&](int own, int behind) {
            return static_cast<std::uint8_t>(std::lround(own * c.coverage + behind * (1.0f - c.coverage)));
        };
        const Color32 expected{mix(opaque.r, kBackground.r), mix(opaque.g, kBackground.g),
                               mix(opaque.b, kBackground.b), 255};
        EXPECT_TRUE(Near(pixel, expected, 3))
            << c.what << ": " << Describe(pixel) << " vs " << Describe(expected);
    }
}

// A disc 100 ahead and 95 up: its lower rim is in view, its declared bounds (thin along Y, at
// y = 95) lie wholly above the frustum.
const char* kDiscScene = R"({"objects": [
  {"name": "Camera", "components": [
    {"type": "Camera", "backgroundColor": [0.05, 0.06, 0.08, 1]}, {"type": "DisableFrustrumCulling"}]},
  {"name": "Disc", "position": [0, 95, 100], "components": [
    {"type": "MeshFilter"},
    {"type": "MeshRenderer", "material": {"shader": "unlit", "_Color": [0.2, 0.9, 0.4, 1]}},
    {"type": "BuildFilledCircleMesh", "radius": 50, "elements": 48}]}
]})";

TEST_F(WindowRender, ADiscWhoseBoundsMissTheViewIsDrawnOnlyUnderTheCullingOverride) {
    world.Load(kDiscScene);
    // The disc's lower rim is at 95 - 50 = 45, so a point at height 52 lies seven units inside it.
    // The assertion below makes sure that this point is really on the screen, or the pixel checks
    // would prove nothing.
    const Vector2 rim = Screen({0, 52, 100});
    ASSERT_GT(rim.y, 0.0f);
    // The unlit shader shows the material's colour unchanged, so exact bytes can be expected: 0.2,
    // 0.9 and 0.4 become 51, 230 and 102.
    const Color32 disc{51, 230, 102, 255};

    Image frame = Draw();
    EXPECT_EQ(Stats().culled, 0);
    EXPECT_TRUE(Near(rig->At(frame, rim.x, rim.y), disc, 1)) << Describe(rig->At(frame, rim.x, rim.y));

    // Only the override is switched off; the disc and the camera stay where they are. The change
    // in the culled count and in the pixel therefore comes from the override alone.
    world.Get<DisableFrustrumCulling>("Camera").SetEnabled(false);
    frame = Draw();
    EXPECT_EQ(Stats().culled, 1) << "the camera's own frustum culls it by its bounds";
    EXPECT_TRUE(Near(rig->At(frame, rim.x, rim.y), kBackground, 1)) << Describe(rig->At(frame, rim.x, rim.y));
}

// Drawing and hit-testing must agree on where a button is, also after an animator has moved its
// parent. In the second case the parent's offset of (100, 60) takes the button from (400, 200) to
// (500, 260) and leaves its size alone. Each sample point is checked twice, once as a pixel and
// once through HitTest.
TEST_F(WindowRender, AButtonIsDrawnOnTheRectangleThatTheHitTestUses) {
    struct Case {
        const char* what;
        const char* scene;
        UIElement::Rect expected;
    };
    const Case cases[] = {
        {"where the scene puts it",
         R"({"objects": [{"name": "Canvas", "children": [
           {"name": "Go", "components": [
             {"type": "UIElement", "position": [400, 200], "size": [240, 120], "color": [0.1, 0.8, 0.3, 1]},
             {"type": "Button"}]}]}]})",
         {400, 200, 240, 120}},
        {"moved by its parent's animator",
         R"({"objects": [{"name": "Canvas", "components": [
           {"type": "Animator", "defaultState": "In", "states": [{"name": "In", "offset": [100, 60]}]}],
           "children": [{"name": "Go", "components": [
             {"type": "UIElement", "position": [400, 200], "size": [240, 120], "color": [0.1, 0.8, 0.3, 1]},
             {"type": "Button"}]}]}]})",
         {500, 260, 240, 120}},
    };
    const Color32 green{26, 204, 77, 255};
    const Color32 noCamera{15, 18, 23, 255}; // what the frame shows without a camera
    for (const Case& c : cases) {
        // Every case loads into a fresh world, so the rig is lent again here; SetUp lent it to the
        // fixture's engine only.
        TestWorld local;
        rig->Lend(local.engine);
        local.Load(c.scene);
        local.Frame();
        const Image frame = rig->Renderer().ReadFrame();
        const UIElement& button = local.Get<UIElement>("Go");
        const UIElement::Rect r = c.expected;
        EXPECT_EQ(button.ScreenRect().x, r.x) << c.what;
        EXPECT_EQ(button.ScreenRect().y, r.y) << c.what;

        // The margin keeps the samples off the edge pixels themselves. For the first case the
        // inner corner is (406, 206) and the point left of the button is (394, 260).
        const float in = 6.0f, out = 6.0f; // virtual pixels inside and outside each edge
        const Vector2 inside[] = {{r.x + in, r.y + in},
                                  {r.x + r.w - in, r.y + in},
                                  {r.x + in, r.y + r.h - in},
                                  {r.x + r.w - in, r.y + r.h - in},
                                  r.Center()};
        const Vector2 outside[] = {{r.x - out, r.y + r.h * 0.5f},
                                   {r.x + r.w + out, r.y + r.h * 0.5f},
                                   {r.x + r.w * 0.5f, r.y - out},
                                   {r.x + r.w * 0.5f, r.y + r.h + out}};
        // The button is the only thing to hit in these scenes, so a point outside it must give
        // null and not some other element.
        const UISystem& ui = local.engine.GetUI();
        for (const Vector2& p : inside) {
            EXPECT_TRUE(Near(rig->At(frame, p.x, p.y), green, 1)) << c.what << " at " << p.x << "," << p.y;
            EXPECT_EQ(ui.HitTest(local.GetScene(), p), &button) << c.what << " at " << p.x << "," << p.y;
        }
        for (const Vector2& p : outside) {
            EXPECT_TRUE(Near(rig->At(frame, p.x, p.y), noCamera, 1)) << c.what << " at " << p.x << "," << p.y;
            EXPECT_EQ(ui.HitTest(local.GetScene(), p), nullptr) << c.what << " at " << p.x << "," << p.y;
        }
    }
}

TEST_F(WindowRender, DebrisCubesCostTheSameDrawCallsHoweverManyThereAre) {
    world.Load(R"({"objects": [{"name": "Camera", "position": [0, 30, -30], "rotation": [45, 0, 0],
                                "components": [{"type": "Camera"}]}]})");
    const auto addCubes = [&](int count) {
        for (int i = 0; i < count; ++i) {
            Object& cube = world.GetScene().CreateObject("Debris");
            // The cubes lie in rows of forty, with the integer division picking the row: cube 85
            // goes to x = 5 - 20 = -15 and z = 2 - 12 = -10. The grid has to stay inside the
            // camera's view, since culled cubes would spoil the drawn counts. The second batch
            // starts again at the first place, so ten cubes coincide, but they are still counted
            // separately.
            cube.GetTransform().SetPosition({float(i % 40) - 20.0f, 0.0f, float(i / 40) - 12.0f});
            cube.GetTransform().SetLocalScale({0.3f, 0.3f, 0.3f});
            cube.AddComponent<MeshFilter>().mesh = Mesh::Primitive("cube");
            // every cube its own colour, as explosions tint their debris
            cube.AddComponent<MeshRenderer>().material.SetColor(
                {float(i % 7) / 7.0f, 0.5f, float(i % 3) / 3.0f, 1});
        }
    };
    addCubes(10);
    Draw();
    // The number is copied because Stats returns a reference to figures that the next draw
    // changes.
    const int fewCalls = Stats().drawCalls;
    EXPECT_EQ(Stats().drawn, 10);
    addCubes(990);
    Draw();
    EXPECT_EQ(Stats().drawn, 1000);
    EXPECT_EQ(Stats().drawCalls, fewCalls);
    // Equal counts show that the cost does not grow; this bound shows that it is small to begin
    // with, far below one call for each of the ten cubes.
    EXPECT_LE(Stats().drawCalls, 3);
}

TEST_F(WindowRender, AMeshRebuiltInPlaceIsDrawnInItsNewShape) {
    world.Load(R"({"objects": [{"name": "Camera", "position": [0, 0, -10],
                                "components": [{"type": "Camera", "backgroundColor": [0.05, 0.06, 0.08, 1]}]}]})");
    // The test and the mesh filter share this one mesh, so a rebuild reaches the renderer without
    // assigning anything again.
    auto mesh = std::make_shared<Mesh>();
    const auto buildSquareAt = [&](float x) {
        mesh->Clear();
        mesh->vertices = {{x - 1, -1, 0}, {x + 1, -1, 0}, {x + 1, 1, 0}, {x - 1, 1, 0}};
        // The normals point along -Z, towards the camera at z = -10. The two triangles share the
        // diagonal from vertex 0 to vertex 2.
        mesh->normals.assign(4, {0, 0, -1});
        mesh->triangles = {0, 1, 2, 0, 2, 3};
        // The bounds must follow the new vertices, because culling goes by them and not by the
        // triangles.
        mesh->RecalculateBounds();
    };
    buildSquareAt(-3);
    Object& quad = world.GetScene().CreateObject("Square");
    quad.AddComponent<MeshFilter>().mesh = mesh;
    MeshRenderer& renderer = quad.AddComponent<MeshRenderer>();
    renderer.material.shader = "unlit";
    renderer.material.SetColor({1, 1, 1, 1});
    // The square is two units wide, so it covers x from -4 to -2 at first and from 2 to 4 after
    // the rebuild. The two places do not overlap, and each sample sits in the middle of one.
    const Vector2 left = Screen({-3, 0, 0});
    const Vector2 right = Screen({3, 0, 0});
    const Color32 white{255, 255, 255, 255};

    Image frame = Draw();
    EXPECT_TRUE(Near(rig->At(frame, left.x, left.y), white, 0));
    EXPECT_TRUE(Near(rig->At(frame, right.x, right.y), kBackground, 1));
    buildSquareAt(3); // same vertex count, same address: only the version tells
    frame = Draw();
    EXPECT_TRUE(Near(rig->At(frame, left.x, left.y), kBackground, 1));
    EXPECT_TRUE(Near(rig->At(frame, right.x, right.y), white, 0));
}

TEST_F(WindowRender, ALabelIsWrittenInsideItsRectangleOnly) {
    world.Load(R"({"objects": [{"name": "Label", "components": [
      {"type": "UIElement", "position": [200, 300], "size": [880, 120]},
      {"type": "Text", "text": "PULLSTAR", "fontSize": 96, "color": [1, 1, 1, 1]}]}]})");
    // Without this glyph the label could be filled with boxes for missing letters, and the count
    // below would pass on those.
    ASSERT_TRUE(rig->Renderer().Font().HasGlyph(U'P'));
    const Image frame = Draw();
    int inside = 0, outside = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const bool bright = frame.Pixel(x, y).r > 200;
            // The rectangle is half open, with its right and bottom edges left out, and is
            // converted to frame pixels because the frame need not have the virtual screen's size.
            // Each pixel adds to exactly one of the two counts.
            const bool inRect = x >= DrawingRig::PixelX(200) && x < DrawingRig::PixelX(1080) &&
                                y >= DrawingRig::PixelY(300) && y < DrawingRig::PixelY(420);
            (inRect ? inside : outside) += bright;
        }
    }
    EXPECT_GT(inside, 500) << "the letters cover a good part of the label";
    EXPECT_EQ(outside, 0);
}

TEST_F(WindowRender, ATrailFollowsTheBallInItsGradientsColour) {
    world.Load(R"({"objects": [
      {"name": "Camera", "position": [0, 8, -8], "rotation": [45, 0, 0],
       "components": [{"type": "Camera", "backgroundColor": [0.05, 0.06, 0.08, 1]}]},
      {"name": "Ball", "position": [-4, 0, 0], "components": [{"type": "TrailRenderer", "time": 5,
        "startWidth": 0.6, "endWidth": 0.6,
        "colorGradient": {"colorKeys": [[1, 0.2, 0.1, 0], [1, 0.2, 0.1, 1]], "alphaKeys": [[1, 0], [1, 1]]}}]}
    ]})");
    Transform& ball = world.Get("Ball").GetTransform();
    // Seventeen steps of half a unit carry the ball from x = -4 to x = 4. A frame runs after each
    // move, so the trail gets to see every position and not only the last.
    for (int i = 0; i <= 16; ++i) {
        ball.SetPosition({-4.0f + 0.5f * float(i), 0, 0});
        world.Frame();
    }
    // The loop has already run the final frame, so it is read without another one. The ball has no
    // mesh, so the trail is the only thing that can colour the path.
    const Image frame = rig->Renderer().ReadFrame();
    for (const float x : {-3.0f, 0.0f, 3.0f}) {
        const Vector2 at = Screen({x, 0, 0});
        EXPECT_TRUE(Near(rig->At(frame, at.x, at.y), {255, 51, 26, 255}, 2))
            << "on the path at x = " << x << ": " << Describe(rig->At(frame, at.x, at.y));
    }
    // The trail is 0.6 wide and reaches 0.3 to each side of the path, so a point two units away
    // must be background.
    const Vector2 off = Screen({0, 0, 2});
    EXPECT_TRUE(Near(rig->At(frame, off.x, off.y), kBackground, 1));
}

// With a start speed of 0 the particles stay at the origin, where the sample is taken. Their
// lifetime of 5 outlasts the few frames run here, so the empty pixel at the end comes from
// clearing them and not from their dying out.
TEST_F(WindowRender, ParticlesGlowWhileEmittedAndGoWhenStoppedWithClearing) {
    world.Load(R"({"objects": [
      {"name": "Camera", "position": [0, 8, -8], "rotation": [45, 0, 0],
       "components": [{"type": "Camera", "backgroundColor": [0.05, 0.06, 0.08, 1]}]},
      {"name": "Glow", "components": [{"type": "ParticleSystem", "startSpeed": 0, "startSize": 3,
        "startLifetime": 5, "emissionRate": 30, "startColor": [0.2, 0.4, 1, 1]}]}
    ]})");
    world.Frames(10);
    const Vector2 at = Screen({0, 0, 0});
    const Color32 glowing = rig->At(rig->Renderer().ReadFrame(), at.x, at.y);
    EXPECT_GT(glowing.b, kBackground.b + 100) << Describe(glowing);
    EXPECT_GT(glowing.b, glowing.r) << Describe(glowing);

    world.Get<ParticleSystem>("Glow").Stop(true, true);
    EXPECT_TRUE(Near(rig->At(Draw(), at.x, at.y), kBackground, 1));
}

TEST_F(WindowRender, WorldTextIsDrawnAtItsObject) {
    world.Load(R"({"objects": [
      {"name": "Camera", "position": [0, 8, -8], "rotation": [45, 0, 0],
       "components": [{"type": "Camera", "backgroundColor": [0.05, 0.06, 0.08, 1]}]},
      {"name": "Score", "position": [-3, 0, 0], "components": [
        {"type": "TextMesh", "text": "+8", "characterSize": 2, "color": [1, 0.9, 0.2, 1]}]}
    ]})");
    const Image frame = Draw();
    // This counts red values above 200 on a grid of 49 by 25 samples, two virtual pixels apart,
    // reaching 48 to each side and 24 up and down. An area is searched because one pixel could
    // fall in a gap between strokes. The background's red is only 13, so it never counts.
    const auto brightAround = [&](const Vector3& point) {
        const Vector2 at = Screen(point);
        int bright = 0;
        for (int dy = -12; dy <= 12; ++dy) {
            for (int dx = -24; dx <= 24; ++dx) {
                bright += rig->At(frame, at.x + dx * 2, at.y + dy * 2).r > 200;
            }
        }
        return bright;
    };
    EXPECT_GT(brightAround({-3, 0, 0}), 20);
    // The mirrored place must stay dark, which shows that the text is tied to its object's
    // position and does not spread across the view.
    EXPECT_EQ(brightAround({3, 0, 0}), 0);
}

TEST_F(WindowRender, TheGamesBallShowsTheColourOfItsLives) {
    PlayedGame game;
    ASSERT_TRUE(game.ready);
    // The played game has an engine of its own, so the rig must be lent to it and a frame run
    // before anything can be read.
    rig->Lend(game.engine);
    game.Frame();
    const Object& ball = *game.GetScene().FindWithTag("Player");
    const Color lives = ball.GetComponent<MeshRenderer>()->material.GetColor();
    ASSERT_LT(lives.a, 0.01f) << "the palette's colour, alpha 1/255";
    // The Screen helper projects through the fixture's world, which is empty here, so the point
    // comes from the game's own main camera.
    const Vector2 at = game.engine.GetRender()
                           .MainCamera(game.GetScene())
                           ->WorldToScreenPoint(ball.GetTransform().Position())
                           .value();
    const Color32 pixel = rig->At(rig->Renderer().ReadFrame(), at.x, at.y);
    // lit, so darker or lighter than the colour itself, but its channels rank as the colour's do
    const auto rank = [](float r, float g, float b) { return (r > g) * 4 + (g > b) * 2 + (r > b); };
    EXPECT_EQ(rank(pixel.r, pixel.g, pixel.b), rank(lives.r, lives.g, lives.b))
        << Describe(pixel) << " for " << Describe(Color32::FromColor({lives.r, lives.g, lives.b, 1}));
    // Taken literally, an alpha of 1/255 would leave the pixel close to the background. A
    // strongest channel above 90 shows that it was treated as opaque.
    EXPECT_GT(std::max({pixel.r, pixel.g, pixel.b}), 90) << "drawn opaque: " << Describe(pixel);
}

// A green button fills the middle of the screen under the overlays.
const char* kUnderOverlay = R"({"objects": [
  {"name": "Camera", "components": [{"type": "Camera", "backgroundColor": [0.05, 0.06, 0.08, 1]}]},
  {"name": "Go", "components": [
    {"type": "UIElement", "position": [0, 0], "size": [1280, 720], "color": [0.1, 0.8, 0.3, 1]}, {"type": "Button"}]}
]})";

TEST_F(WindowRender, TheLeaderboardDimsTheGameAroundACardThatMarksThePlayersOwnRow) {
    auto owned = std::make_unique<FakeLeaderboard>();
    // The engine takes ownership below, so this reference is kept to steer the fake afterwards. It
    // stays valid only while the engine holds that leaderboard.
    FakeLeaderboard& board = *owned;
    world.engine.SetLeaderboard(std::move(owned));
    world.Load(kUnderOverlay);
    // This is the corner before the leaderboard opens, taken as the measure for the dimming.
    const Color32 green = rig->At(Draw(), 20, 20);

    board.signedIn = true;
    for (int rank = 1; rank <= 10; ++rank) {
        // The points run from 999 down to 990, so the third row has 997 and agrees with the
        // player's row set below.
        board.screen.top.push_back({rank, "player" + std::to_string(rank), 1000 - rank});
    }
    // the rows of the own mark, found down the card's left margin
    const auto markedRows = [&](const Image& frame) {
        std::vector<int> rows;
        const Color32 mark = Color32::FromColor({0.18f, 0.24f, 0.34f, 1.0f});
        // The scan runs down one column from top to bottom, so the rows come out in rising order.
        // The last check relies on that when it compares the first row of one list with the last
        // row of the other.
        for (int y = 0; y < frame.height; ++y) {
            if (Near(frame.Pixel(DrawingRig::PixelX(300), y), mark, 2)) {
                rows.push_back(y);
            }
        }
        return rows;
    };
    board.screen.user = LeaderboardRow{3, "player3", 997};
    board.ShowLeaderboardUI();
    Image frame = Draw();
    const Color32 dimmed = rig->At(frame, 20, 20);
    // The bounds rule out both extremes: a green of 204 must fall below 68, yet stay above 10, so
    // the game is neither left bright nor blacked out.
    EXPECT_LT(dimmed.g, green.g / 3) << "the game shows through, dimmed: " << Describe(dimmed);
    EXPECT_GT(dimmed.g, 10) << Describe(dimmed);
    EXPECT_TRUE(Near(rig->At(frame, 300, 90), Color32::FromColor({0.11f, 0.13f, 0.18f, 1}), 2)) << "the card";
    const std::vector<int> amongTheBest = markedRows(frame);
    ASSERT_FALSE(amongTheBest.empty()) << "the player's row among the ten is marked";

    // Rank 14 is not among the ten rows, so the player needs a separate row. The leaderboard is
    // still open and the next frame picks up the new data without showing it again.
    board.screen.user = LeaderboardRow{14, "me", 12};
    frame = Draw();
    const std::vector<int> belowTheBest = markedRows(frame);
    ASSERT_FALSE(belowTheBest.empty()) << "the player's own row below the ten is marked";
    EXPECT_GT(belowTheBest.front(), amongTheBest.back()) << "below the tenth row";
}

TEST_F(WindowRender, AnAdvertCoversTheWholeScreen) {
    auto owned = std::make_unique<FakeAds>();
    FakeAds& ads = *owned;
    world.engine.SetAds(std::move(owned));
    world.Load(kUnderOverlay);
    ads.Initialise("pullstar", true);
    ads.Show("video");
    const Image frame = Draw();
    const Color32 advert = Color32::FromColor({0.03f, 0.03f, 0.05f, 1});
    // The samples are five pixels in from each corner, with one more near the top edge. The button
    // underneath fills the whole screen, so any gap in the advert would show green instead of the
    // near-black (8, 8, 13).
    for (const Vector2 at :
         {Vector2(5, 5), Vector2(1275, 5), Vector2(5, 715), Vector2(1275, 715), Vector2(640, 40)}) {
        EXPECT_TRUE(Near(rig->At(frame, at.x, at.y), advert, 1)) << at.x << "," << at.y;
    }
    int lettering = 0;
    for (int x = 0; x < frame.width; ++x) {
        // One row of pixels is enough to find the lettering. Neither the advert's red of about 8
        // nor the button's 26 reaches 150, so only the text can count.
        lettering += frame.Pixel(x, DrawingRig::PixelY(320)).r > 150;
    }
    EXPECT_GT(lettering, 10) << "its line is written across the middle";
}

// Drawn on screen: a name in another script is not the question marks it once was.
TEST_F(WindowRender, ANameInAnotherScriptIsDrawnAsItsOwnLettersOrBoxes) {
    const auto draw = [&](const std::string& text) {
        // The scene is loaded again for every text, so each picture starts from the same state and
        // differs only by what is written.
        world.Load(R"({"objects": [{"name": "Label", "components": [
          {"type": "UIElement", "position": [200, 300], "size": [880, 120]},
          {"type": "Text", "text": "", "fontSize": 96, "color": [1, 1, 1, 1]}]}]})");
        world.Get<Text>("Label").text = text;
        const Image frame = Draw();
        int bright = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                bright += frame.Pixel(x, y).r > 200;
            }
        }
        // The whole picture is returned beside the count, because two different texts could happen
        // to light the same number of pixels.
        return std::make_pair(frame.rgba, bright);
    };
    const auto name = draw("Иван");
    EXPECT_GT(name.second, 500);
    // The comparison text has as many question marks as the name has letters, so a decoder that
    // turned each letter into one would give the same picture and fail here. The shorter name
    // below is compared with two for the same reason.
    EXPECT_NE(name.first, draw("????").first);
    const auto han = draw("李雷");
    EXPECT_GT(han.second, 200) << "boxes (or the glyphs of a font that has them), never blank";
    EXPECT_NE(han.first, draw("??").first);
}

} // namespace
#endif
