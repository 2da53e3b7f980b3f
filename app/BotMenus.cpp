// app/BotMenus.cpp
#include "app/BotMenus.h"

#include "app/BotHand.h"
#include "game/flow/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/services/AdsClient.h"
#include "platform/services/LeaderboardClient.h"
#include "platform/ui/UIElement.h"

namespace {
constexpr int kMenuWait = 20; // frames the bot looks at a menu before it presses
} // namespace

// A control that is missing or hidden gets no tap.
void BotMenus::Press(const char* control) {
    const Object* o = engine.GetScene().Find(control);
    const UIElement* e = o ? o->GetComponent<UIElement>() : nullptr;
    if (e && e->IsVisible()) {
        hand.Tap(e->ScreenRect().Center());
    }
}

bool BotMenus::BeforeFrame() {
    const long long frame = engine.GetTime().FrameCount() + 1;
    if (engine.GetAds().OverlayOpen()) {
        return false; // the advert closes by itself
    }
    if (engine.GetLeaderboard().OverlayOpen()) {
        // Repeated before each frame for as long as the overlay stays open.
        hand.Tap({640, 360});
        return false;
    }
    const Object* root = engine.GetScene().Find("GameManager");
    const GameManager* gm = root ? root->GetComponent<GameManager>() : nullptr;
    if (!gm) {
        return false;
    }
    // Looked at before the main menu, so that options shown over the menu are closed first.
    if (gm->showingOptionsMenu) {
        // Counts looks in a row: the press comes on the 21st, and the count then starts again.
        if (++menuFrames > kMenuWait) {
            Press("OptionsCloseButton");
            menuFrames = 0;
        }
        return false;
    }
    if (gm->showingMenu && !gm->playing) {
        if (++menuFrames > kMenuWait) {
            engine.GetLeaderboard().AwaitSignIn();
            Press("PlayButton");
            menuFrames = 0;
            return true;
        }
        return false;
    }
    menuFrames = 0;
    // a hint freezes the game: a tap after a second of real time dismisses it
    if (gm->playing && engine.GetTime().TimeScale() == 0.0f) {
        // Real time, because game time stands still while the scale is 0.
        const double now = engine.GetTime().RealTime();
        // A negative value means the game was not frozen at the last look, so this one only starts
        // the clock.
        if (frozenSince < 0) {
            // Frozen at 10.0 s, the first tap can come after 11.1 s. The start is kept after a
            // tap, so if the hint stays, another follows every third frame.
            frozenSince = now;
        } else if (now - frozenSince > 1.1 && frame - hand.LastTapFrame() > 2) {
            hand.Tap({640, 600});
        }
        return false;
    }
    frozenSince = -1.0;
    return false;
}
