// app/GameSummary.h — one finished game as the autoplayer saw it.
#pragma once
#include <string>

struct GameSummary {
    unsigned long long seed = 0;
    int game = 0;
    int score = 0;
    int goals = 0;
    int map = 0;
    int starsPlaced = 0;
    int hazardsMet = 0;
    long long frames = 0;
    // "lives", "stillness", "fall", "ball destroyed", "no free place", "back key"
    std::string ending;

    std::string Line() const;
    std::string Json() const;
};
