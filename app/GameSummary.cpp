// app/GameSummary.cpp
#include "app/GameSummary.h"

#include <nlohmann/json.hpp>

// Renders the totals of one finished game as a readable line and as a JSON object, both built from
// the same nine fields.
std::string GameSummary::Line() const {
    return "game " + std::to_string(game) + " (seed " + std::to_string(seed) + "): score " +
           std::to_string(score) + ", goals " + std::to_string(goals) + ", map " + std::to_string(map) +
           ", stars " + std::to_string(starsPlaced) + ", hazards " + std::to_string(hazardsMet) +
           ", frames " + std::to_string(frames) + ", ended by " + ending;
}

// The list of name and value pairs becomes an object whose keys nlohmann::json sorts, so the text
// starts with "ending"; dump() without an indent keeps it on one line.
std::string GameSummary::Json() const {
    const nlohmann::json j = {{"seed", seed},
                              {"game", game},
                              {"score", score},
                              {"goals", goals},
                              {"map", map},
                              {"starsPlaced", starsPlaced},
                              {"hazardsMet", hazardsMet},
                              {"frames", frames},
                              {"ending", ending}};
    return j.dump();
}
