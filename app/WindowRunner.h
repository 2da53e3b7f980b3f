// app/WindowRunner.h — runs the game in a window: real frame time paced to the game's frame-rate
// target without busy waiting, sound, mouse, touch and the back key, fullscreen, and screenshots.
#pragma once
#include <string>

#include "app/RunOptions.h"

class Engine;

struct WindowOptions {
    // A PNG of frame `screenshotFrame`, then a normal quit. Such a run steps 1/30 s per frame like
    // the headless one, silently and in a hidden window, so frame N shows what a headless frame N
    // holds. With a tag, the frames count from the first frame that holds an object tagged so.
    std::string screenshot;
    long long screenshotFrame = 1;
    std::string screenshotTag;
    bool fullscreen = false;
    std::string font; // --font FILE: the text's font instead of the one fontconfig finds
};

// Whether this build has a window and there is a display to show it on.
bool WindowAvailable();

// Returns the process exit code: 0 for a normal end, 2 for bad input or no window (a message on
// stderr).
int RunWindowed(const RunOptions& options, const WindowOptions& window, const std::string& executablePath);

// What the game does when its window goes to the background, as a phone game does: while a game
// is played and the options screen is not shown, the game manager's "OptionsPressed" opens it
// and pauses. In any other state nothing happens (the same call would resume a paused game).
// True when the call was made.
bool PauseForBackground(Engine& engine);
