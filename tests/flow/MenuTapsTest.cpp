// Taps on the menus as they slide: a control whose panel is still moving takes no press but
// still counts as UI under the pointer; a hidden one is not there at all.
#include <gtest/gtest.h>

#include "game/flow/GameManager.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIElement.h"
#include "support/TestWorld.h"

namespace {

class MenuTaps : public ::testing::Test {
protected:
    void SetUp() override {
        world.Settings().SetInt("tutorial", 0);
        world.LoadGameScene();
        world.Frames(10);
    }
    GameManager& Game() { return world.Get<GameManager>("GameManager"); }
    Vector2 CentreOf(const char* control) { return world.Get<UIElement>(control).ScreenRect().Center(); }
    bool PointerOverUI() { return world.engine.GetInput().PointerOverUI(); }

    TestWorld world;
};

TEST_F(MenuTaps, AQuickSecondTapOnPlayLandsOnNothingAsTheMenuSlidesAway) {
    const Vector2 quit = CentreOf("QuitButton");
    world.Press("PlayButton");
    world.Frame();
    ASSERT_TRUE(Game().playing);
    world.Tap(quit.x, quit.y - 150); // where QUIT is as the menu moves up
    world.Frame();
    EXPECT_FALSE(world.engine.QuitRequested()) << "the sliding QUIT takes no press";
    EXPECT_TRUE(PointerOverUI()) << "but the sliding menu is still UI under the pointer";
    world.Frames(20);
    world.Tap(quit.x, quit.y);
    world.Frame();
    EXPECT_FALSE(world.engine.QuitRequested());
    EXPECT_FALSE(PointerOverUI()) << "the menu, gone, is no UI";
}

TEST_F(MenuTaps, APressWhileTheOptionsScreenSlidesInHitsNothingBeneath) {
    const Vector2 play = CentreOf("PlayButton");
    world.Press("OptionsButton");
    world.Frame();
    ASSERT_TRUE(Game().showingOptionsMenu);
    world.Tap(play.x, play.y);
    world.Frame();
    EXPECT_FALSE(Game().playing) << "PLAY beneath the sliding options screen stays unpressed";
    EXPECT_TRUE(PointerOverUI());
}

TEST_F(MenuTaps, TheOptionsCloseControlSaysWhereItGoes) {
    struct Case {
        bool inGame;
        const char* label;
    };
    for (const Case c : {Case{false, "BACK"}, Case{true, "BACK TO GAME"}, Case{false, "BACK"}}) {
        SCOPED_TRACE(c.label);
        if (c.inGame != Game().playing) {
            c.inGame ? Game().StartGame() : Game().EndGame();
            world.Frames(3);
            if (!c.inGame) {
                world.Frames(10); // the fresh scene's menu in place
            }
        }
        Game().OptionsPressed();
        world.Frame();
        EXPECT_EQ(world.Get<Text>("OptionsCloseButton").text, c.label);
        Game().OptionsPressed();
        world.Frames(10);
    }
}

} // namespace
