// app/WindowRunner.h — runs the game in a window: real frame time paced to the game's frame-rate
// target without busy waiting, sound, mouse, touch and the back key, fullscreen, and screenshots.
#pragma once
#include <string>

#include "app/RunOptions.h"

class Engine;

struct WindowOptions {
    std::string screenshot; // a PNG of frame `screenshotFrame`, then a normal quit
    long long screenshotFrame = 1;
    bool fullscreen = false;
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
