// tests/app/QuickGames.h — short whole games for tests that care about what happens around them:
// play is pressed when the main menu shows, no star is placed, the ball flies off the map and
// falls, and the game ends with the scene loading afresh. Hints are tapped away.
#pragma once
#include <functional>

#include "game/flow/GameManager.h"
#include "platform/engine/EngineHost.h"
#include "platform/ui/UIElement.h"
#include "support/TestWorld.h"

namespace quick {

// Runs one game from the main menu to the next scene load; `eachFrame` runs before every frame.
// False when the game did not end within maxFrames.
inline bool PlayOneGame(TestWorld& world, const std::function<void()>& eachFrame = {}, int maxFrames = 3000) {
    EngineHost& engine = world.engine;
    const int load = engine.SceneLoadCount();
    bool pressed = false;
    for (int i = 0; i < maxFrames && engine.SceneLoadCount() == load && !engine.QuitRequested(); ++i) {
        if (eachFrame) {
            eachFrame();
        }
        const Object* manager = engine.GetScene().Find("GameManager");
        const GameManager* gm = manager ? manager->GetComponent<GameManager>() : nullptr;
        const Object* play = engine.GetScene().Find("PlayButton");
        const UIElement* button = play ? play->GetComponent<UIElement>() : nullptr;
        // a tap every half second until the game is under way: an advert or a board may be in front
        if (!pressed && gm && gm->showingMenu && !gm->playing && button && button->IsVisible() &&
            i % 15 == 14) {
            world.Press("PlayButton");
        }
        // a hint stops the game (time scale 0) until a tap after a moment
        if (gm && gm->playing && engine.GetTime().TimeScale() == 0.0f && i % 40 == 39) {
            world.Tap(640, 600);
        }
        pressed = pressed || (gm && gm->playing);
        engine.RunFrame();
    }
    return engine.SceneLoadCount() != load;
}

} // namespace quick
