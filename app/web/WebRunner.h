// app/web/WebRunner.h — the game in a browser page. A played page runs on the display's frames
// (requestAnimationFrame) at measured time, paced to the game's frame-rate target as the window
// is; a scripted page (frames=, input= or autoplay=1 in the address) steps exactly 1/30 s per
// frame on timers, as --headless does, so its log is the headless run's line for line.
#pragma once
#include "app/PageOptions.h"

// Starts the run and returns at once; the browser calls the frames. When the run ends (its
// last frame, the bot's last game, or the game quitting) the log element gets data-done="1".
void RunPage(const PageOptions& page);
