// app/BotLedger.h — the bot's bookkeeping: what it sees of the game in progress (score, goals,
// map, hazards, lives), why the game ended, and the summaries of the finished games.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/GameSummary.h"
#include "platform/core/Handle.h"

class Engine;

class BotLedger {
public:
    explicit BotLedger(Engine& engine) : engine(engine) {}

    // the game's log, line by line: how the bot learns why a game ended
    void OnLogLine(const std::string& text);
    // Notes what the screen shows before a frame; true when the score changed since last seen.
    bool Remember();
    void StarPlaced() { ++current.starsPlaced; }
    // Closes the game in progress as a summary.
    void Finish(unsigned long long seed, long long frames);

    const std::vector<GameSummary>& Finished() const { return finished; }

private:
    Engine& engine;
    std::vector<GameSummary> finished;
    GameSummary current;
    std::set<std::uint32_t> hazardsSeen;
    HandleId listeningTo; // the score manager whose changes this game's summary hears
    int lastLives = 3;
    int lastProgress = -1; // score last seen
    bool sawStillness = false, sawFall = false, sawNoPlace = false, ballWasLost = false;
};
