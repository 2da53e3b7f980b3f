// Input as the window delivers it: presses and keys put on SDL's own event queue, read by the
// window into the engine's input in the virtual screen's coordinates, and what the game then does
// with them; and going to the background.
#include <gtest/gtest.h>

#include "app/WindowRunner.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "app/WindowTestSupport.h"
#include "game/flow/GameManager.h"
#include "game/stars/BodyManager.h"
#include "support/TestWorld.h"

namespace {

#if PULLSTAR_HAS_WINDOW

// A hidden window of 960×720: the 16:9 game area is 960×540, with bars of 90 above and below.
class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        SdlWindow::Options options;
        options.hidden = true;
        options.width = 960;
        options.height = 720;
        std::string error;
        window = SdlWindow::Open(options, error);
        ASSERT_TRUE(window) << error;
    }
    void TearDown() override {
        window.reset();
        if (DrawingRig* rig = DrawingRig::Get()) {
            rig->Window().MakeCurrent();
        }
    }
    // A virtual-screen point as a point of this window.
    static Vector2 InWindow(Vector2 v) { return {v.x * 0.75f, 90.0f + v.y * 0.75f}; }

    std::unique_ptr<SdlWindow> window;
};

TEST_F(WindowInput, PressesThroughSdlPlaceStarsOnlyFromTheLeftButtonOrAFingerOnTheGameArea) {
    PlayedGame game;
    ASSERT_TRUE(game.ready) << "the ball was never released";
    struct Case {
        const char* what;
        std::function<void(Vector2 virtualPoint)> push;
        int placed;
    };
    SdlWindow& w = *window;
    const Case cases[] = {
        {"the left button", [&w](Vector2 v) { w.PushMouseDown(InWindow(v)); }, 1},
        {"a finger",
         [&w](Vector2 v) {
             w.PushFingerDown({InWindow(v).x / 960.0f, InWindow(v).y / 720.0f});
         },
         1},
        {"the right button", [&w](Vector2 v) { w.PushMouseDown(InWindow(v), false); }, 0},
        {"the left button on the bar above the game",
         [&w](Vector2 v) {
             w.PushMouseDown({v.x * 0.75f, 40.0f});
         },
         0},
    };
    // each case taps fresh ground to one side of the ball, never the ball or a star placed before
    const float sideways[] = {-8.0f, -4.0f, 4.0f, 8.0f};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Vector2 target = game.GroundBesideBall(sideways[i], 3.0f);
        const int before = game.Stars();
        c.push(target);
        window->Poll(game.engine.Feed());
        game.Frame();
        EXPECT_EQ(game.Stars() - before, c.placed) << c.what;
        if (c.placed) {
            EXPECT_NEAR(game.engine.GetInput().PointerPosition().x, target.x, 1.5f) << c.what;
            EXPECT_NEAR(game.engine.GetInput().PointerPosition().y, target.y, 1.5f) << c.what;
        }
    }
}

TEST_F(WindowInput, EscapeAndTheAndroidBackKeyAreTheBackKey) {
    struct Case {
        SdlWindow::Key key;
        bool back;
    };
    for (const Case c : {Case{SdlWindow::Key::Escape, true}, Case{SdlWindow::Key::AndroidBack, true},
                         Case{SdlWindow::Key::Space, false}}) {
        EngineHost host{MakeBulletBackend()};
        window->PushKeyDown(c.key);
        window->Poll(host.Feed());
        host.RunFrame();
        EXPECT_EQ(host.GetInput().BackDown(), c.back) << int(c.key);
    }
}

TEST_F(WindowInput, F11SwitchesFullscreenOnAndOff) {
    EngineHost host{MakeBulletBackend()};
    ASSERT_FALSE(window->IsFullscreen());
    window->PushKeyDown(SdlWindow::Key::F11);
    window->Poll(host.Feed());
    EXPECT_TRUE(window->IsFullscreen());
    window->PushKeyDown(SdlWindow::Key::F11);
    window->Poll(host.Feed());
    EXPECT_FALSE(window->IsFullscreen());
}

TEST_F(WindowInput, LosingFocusIsReportedOnce) {
    EngineHost host{MakeBulletBackend()};
    window->PushFocusLost();
    window->PushFocusLost();
    EXPECT_TRUE(window->Poll(host.Feed()).focusLost);
    EXPECT_FALSE(window->Poll(host.Feed()).focusLost);
}

#endif

// The rule itself needs no display: only a game in play with its options screen closed pauses.
TEST(GoingToTheBackground, OpensTheOptionsScreenOnlyWhileAGameIsPlayedAndItIsClosed) {
    struct Case {
        const char* what;
        std::function<void(PlayedGame&)> arrange;
        bool called;
        bool showingOptionsAfter;
        float timeScaleAfter;
    };
    const Case cases[] = {
        {"playing", [](PlayedGame&) {}, true, true, 0.0f},
        {"playing, paused in the options screen", [](PlayedGame& g) { g.Manager().OptionsPressed(); }, false,
         true, 0.0f},
    };
    for (const Case& c : cases) {
        PlayedGame game;
        ASSERT_TRUE(game.ready);
        c.arrange(game);
        EXPECT_EQ(PauseForBackground(game.engine), c.called) << c.what;
        EXPECT_EQ(game.Manager().showingOptionsMenu, c.showingOptionsAfter) << c.what;
        EXPECT_EQ(game.engine.GetTime().TimeScale(), c.timeScaleAfter) << c.what;
    }

    // in the menus, with the options screen closed and open
    TestWorld menu;
    menu.LoadGameScene();
    menu.Frame();
    GameManager& manager = menu.Get<GameManager>("GameManager");
    EXPECT_FALSE(PauseForBackground(menu.engine)) << "the main menu";
    EXPECT_TRUE(manager.showingMenu);
    EXPECT_FALSE(manager.showingOptionsMenu);
    manager.OptionsPressed();
    EXPECT_FALSE(PauseForBackground(menu.engine)) << "the options screen over the menu";
    EXPECT_TRUE(manager.showingOptionsMenu) << "still open: the call would have closed it";
}

TEST(GoingToTheBackground, ASceneWithoutAGameManagerIsLeftAlone) {
    TestWorld world;
    world.Load(R"({"objects": [{"name": "GameManager"}]})");
    EXPECT_FALSE(PauseForBackground(world.engine));
}

} // namespace
