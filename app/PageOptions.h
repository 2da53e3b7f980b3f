// app/PageOptions.h — what the browser page's address asks for: the query string read into the
// run options the command line would give ("?seed=3&frames=900&autoplay=1&tutorial=0").
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/RunOptions.h"

struct PageOptions {
    RunOptions run;
    std::string inputScriptText; // input=, decoded; RunSetup reads it from a file of the page's own
    bool draw = true;            // draw=0: the game runs unseen (replays and tests that read the log)
    // burst=1: a scripted page runs its frames one after another, as fast as the browser lets it,
    // instead of 30 a second: the page's frames then cost what a --headless run's do (measuring)
    bool burst = false;
    // One line each, for the console: parameters that were refused (and why) or that the browser
    // cannot honour. The rest of the address still counts.
    std::vector<std::string> messages;

    // A scripted page (frames=, input= or autoplay=1) steps exactly 1/30 s per frame on timers,
    // as --headless does; a played one runs on the display's frames at measured time.
    bool Scripted() const;

    static PageOptions Parse(std::string_view query);
};

// "%41+b" -> "A b": the decoding of a query string's names and values.
std::string DecodeQueryComponent(std::string_view text);
