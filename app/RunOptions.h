// app/RunOptions.h — what the command line asked for.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct RunOptions {
    bool headless = false;
    std::optional<long long> frames;
    std::optional<unsigned long long> seed;
    std::string scene;
    std::string assets;
    std::string dataDir;
    std::string inputScript;
    std::string dumpFile;
    std::vector<long long> dumpFrames;
    std::string logFile;
    bool stats = false;
    // services
    std::string player;
    bool offline = false;
    double adDelay = 1.2;
    bool noAds = false;
    // settings tools
    bool showSettings = false;
    bool showLeaderboard = false;
    std::vector<std::string> settingsToSet; // KEY=VALUE
};
