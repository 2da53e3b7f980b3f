// The renderer on OpenGL ES 3.0, the phone's API: every shader builds in both dialects, and a
// frame drawn on an ES context shows the same ball as on the desktop one.
#include <gtest/gtest.h>

#include "app/WindowTestSupport.h"
#include "platform/render/Camera.h"
#include "support/TestWorld.h"

#if PULLSTAR_HAS_WINDOW
#include "platform/backends/gl/GlProgram.h"
#include "platform/backends/gl/GlShaders.h"

namespace {

// Compares two GL contexts in one process: a hidden ES window opened for each test, and the shared
// desktop window of DrawingRig. GL calls go to whichever context is current, so each step makes
// its own context current before it builds a shader or a renderer. The shader test builds every
// source in both; the frame test draws one scene in both and compares the pixels at three points.
class WindowGles : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        SdlWindow::Options options;
        options.hidden = true;
        options.gles = true;
        std::string error;
        window = SdlWindow::Open(options, error);
        if (!window) {
            GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << error;
        }
    }
    void TearDown() override {
        window.reset();
        // Hands the thread back to the rig's context, which tests after this one may expect to be
        // current.
        if (DrawingRig* rig = DrawingRig::Get()) {
            rig->Window().MakeCurrent();
        }
    }
    std::unique_ptr<SdlWindow> window;
};

TEST_F(WindowGles, EveryShaderBuildsAsGlslEs300AndAsGlsl330) {
    for (const GlShaderSource& source : AllShaders()) {
        window->MakeCurrent();
        // The program is destroyed at the end of the macro's block, while the context it was built
        // in is still current.
        EXPECT_NO_THROW(GlProgram program(source, true)) << source.name << " on OpenGL ES";
        DrawingRig::Get()->Window().MakeCurrent();
        EXPECT_NO_THROW(GlProgram program(source, false)) << source.name << " on desktop OpenGL";
    }
}

TEST_F(WindowGles, AFrameDrawnOnEsShowsTheBallAsOnTheDesktop) {
    const char* scene = R"({"objects": [
      {"name": "Camera", "position": [0, 8, -8], "rotation": [45, 0, 0], "components": [{"type": "Camera"}]},
      {"name": "Ball", "scale": [2, 2, 2], "components": [
        {"type": "MeshFilter", "mesh": "sphere"},
        {"type": "MeshRenderer", "material": {"_Color": [0.9, 0.25, 0.1, 1]}}]},
      {"name": "Label", "components": [
        {"type": "UIElement", "position": [40, 40], "size": [400, 80], "color": [0.2, 0.3, 0.9, 1]},
        {"type": "Text", "text": "ES", "fontSize": 48}]}
    ]})";
    const auto drawOn = [&](bool es) {
        if (es) {
            window->MakeCurrent();
        } else {
            DrawingRig::Get()->Window().MakeCurrent();
        }
        GlRenderer::Options options;
        options.width = DrawingRig::kWidth;
        options.height = DrawingRig::kHeight;
        options.samples = 0;
        auto renderer = std::make_unique<GlRenderer>(options);
        EXPECT_EQ(renderer->IsEs(), es);
        // The reference is taken before the renderer is moved away; it serves until the backend is
        // dropped below, so the frame is read first.
        GlRenderer& r = *renderer;
        TestWorld world;
        world.engine.GetRender().SetBackend(std::move(renderer));
        world.Load(scene);
        world.Frame();
        const Image frame = r.ReadFrame();
        world.engine.GetRender().SetBackend(nullptr);
        return frame;
    };
    const Image es = drawOn(true);
    const Image desktop = drawOn(false);
    ASSERT_EQ(es.width, desktop.width);
    // The middle shows the ball at the origin, which the camera looks straight at; the other two
    // are meant for the label's panel and a corner with neither.
    for (const Vector2 at : {Vector2(640, 360), Vector2(60, 60), Vector2(1200, 700)}) {
        const Color32 a = es.Pixel(DrawingRig::PixelX(at.x), DrawingRig::PixelY(at.y));
        const Color32 b = desktop.Pixel(DrawingRig::PixelX(at.x), DrawingRig::PixelY(at.y));
        // A margin of 2 leaves room for two drivers rounding colours differently.
        EXPECT_TRUE(Near(a, b, 2)) << at.x << "," << at.y << ": " << Describe(a) << " vs " << Describe(b);
    }
}

} // namespace
#endif
