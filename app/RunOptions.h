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
    // the bot
    bool autoplay = false;
    int games = 0; // with the bot: stop after this many games (0: no limit)
    std::string summaryFile;
    bool seedEachGame = false; // with --games: game k (from 0) plays on seed + k
    // the soak run's checks
    bool soakCounts = false; // live objects and components after each load's first frame, on stderr
    // record and replay
    std::string recordFile;
    std::string replayFile;
    std::string pathPicture; // --path-png FILE
    // services
    std::string player;
    bool offline = false;
    std::string leaderboardUrl; // an online leaderboard service instead of the embedded board
    std::string leaderboardCa;  // a private CA its certificate may come from
    double adDelay = 1.2;
    bool noAds = false;
    // settings tools
    bool showSettings = false;
    bool showLeaderboard = false;
    std::vector<std::string> settingsToSet; // KEY=VALUE
    // Something beyond the settings tools was asked for, so --set also starts the game.
    bool runRequested = false;
};
