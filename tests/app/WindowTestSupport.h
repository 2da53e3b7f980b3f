// tests/app/WindowTestSupport.h — what the window tests share: one hidden window with its
// context and one renderer (the font and shaders are built once), lent to each test's engine,
// the mapping from the virtual screen to the frame's pixels, and a game of the real scene in
// play. Without a display the tests that need one skip.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/flow/GameManager.h"
#include "game/player/PlayerScript.h"
#include "game/stars/BodyManager.h"
#include "platform/core/Color.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "support/TestWorld.h"

#if PULLSTAR_HAS_WINDOW
#include "platform/backends/gl/GlRenderer.h"
#include "platform/backends/gl/Image.h"
#include "platform/backends/sdl/SdlWindow.h"

// A hidden window and a renderer drawing 640×360 frames (half the virtual screen).
class DrawingRig {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;

    // None without a display. Its context is made current again, in case a test opened a window
    // of its own.
    static DrawingRig* Get() {
        static std::unique_ptr<DrawingRig> rig = Make();
        if (rig) {
            rig->window->MakeCurrent();
        }
        return rig.get();
    }

    SdlWindow& Window() { return *window; }
    GlRenderer& Renderer() { return *renderer; }

    // Lets an engine draw with the shared renderer for as long as the engine lives.
    void Lend(Engine& engine) { engine.GetRender().SetBackend(std::make_unique<Borrowed>(*renderer)); }

    // A point of the 1280×720 virtual screen as a pixel of the frame.
    static int PixelX(float virtualX) { return static_cast<int>(virtualX * kWidth / kScreenWidth); }
    static int PixelY(float virtualY) { return static_cast<int>(virtualY * kHeight / kScreenHeight); }
    Color32 At(const Image& frame, float virtualX, float virtualY) const {
        return frame.Pixel(PixelX(virtualX), PixelY(virtualY));
    }

private:
    class Borrowed final : public RenderBackend {
    public:
        explicit Borrowed(GlRenderer& r) : inner(r) {}
        void Draw(Engine& engine, const Camera* camera, const std::vector<MeshRenderer*>& visible,
                  RenderStats& stats) override {
            inner.Draw(engine, camera, visible, stats);
        }

    private:
        GlRenderer& inner;
    };

    static std::unique_ptr<DrawingRig> Make() {
        if (!SdlWindow::DisplayAvailable()) {
            return nullptr;
        }
        auto rig = std::unique_ptr<DrawingRig>(new DrawingRig());
        std::string error;
        SdlWindow::Options options;
        options.hidden = true;
        rig->window = SdlWindow::Open(options, error);
        if (!rig->window) {
            ADD_FAILURE() << "a display is there but no window opens: " << error;
            return nullptr;
        }
        GlRenderer::Options drawing;
        drawing.width = kWidth;
        drawing.height = kHeight;
        drawing.samples = 0; // exact edges for pixel checks
        rig->renderer = std::make_unique<GlRenderer>(drawing);
        return rig;
    }
    DrawingRig() = default;

    // members go in reverse order: the renderer before the window that holds its context
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
};

#define REQUIRE_DISPLAY()                                                                                    \
    if (!DrawingRig::Get()) {                                                                                \
        GTEST_SKIP() << "no display (run under xvfb-run)";                                                   \
    }
#else
#define REQUIRE_DISPLAY() GTEST_SKIP() << "this build has no window"
#endif

// Colours compared channel by channel, within a tolerance of byte steps.
inline bool Near(const Color32& pixel, const Color32& expected, int tolerance) {
    return std::abs(pixel.r - expected.r) <= tolerance && std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance;
}

inline std::string Describe(const Color32& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A game of the real scene, started from its play control and run until the ball is in play;
// the tutorial is off, so no hint pauses the game under the taps.
class PlayedGame : public TestWorld {
public:
    PlayedGame() {
        Settings().SetInt("tutorial", 0);
        LoadGameScene();
        Frame();
        Press("PlayButton");
        ready = RunUntil([this] {
            const Object* ball = GetScene().FindWithTag("Player");
            const PlayerScript* player = ball ? ball->GetComponent<PlayerScript>() : nullptr;
            return player && player->isPlaying;
        });
    }
    bool ready = false;

    GameManager& Manager() { return Get<GameManager>("GameManager"); }
    int Stars() { return Get<BodyManager>("BodyManager").GetStarCount(); }
    // Where a point on the ground beside the ball shows in the virtual screen.
    Vector2 GroundBesideBall(float dx, float dz) {
        const Vector3 ball = GetScene().FindWithTag("Player")->GetTransform().Position();
        const Camera* camera = engine.GetRender().MainCamera(GetScene());
        return camera->WorldToScreenPoint({ball.x + dx, 0.0f, ball.z + dz}).value_or(Vector2());
    }
};
