// app/Autoplayer.h — a bot that plays through exactly the input a person has: it presses menu
// controls and taps the screen. Its menus (BotMenus), its play (BotPlanner) and its bookkeeping
// (BotLedger) share one finger (BotHand).
#pragma once
#include <string>
#include <vector>

#include "app/BotHand.h"
#include "app/BotLedger.h"
#include "app/BotMenus.h"
#include "app/BotPlanner.h"
#include "app/GameSummary.h"

class EngineHost;

class Autoplayer {
public:
    Autoplayer(EngineHost& engine, unsigned long long seed, int maxGames);

    // Looks at the scene and queues this frame's input (before the frame runs).
    void BeforeFrame();
    // Notices a game that ended in the frame just run.
    void AfterFrame();
    // The game's log, line by line (how the bot learns why a game ended).
    void OnLogLine(const std::string& text) { ledger.OnLogLine(text); }

    const std::vector<GameSummary>& Finished() const { return ledger.Finished(); }
    // The seed the next games are reported with (a run that seeds each game afresh).
    void SetSeed(unsigned long long s) { seed = s; }
    bool Done() const { return maxGames > 0 && static_cast<int>(Finished().size()) >= maxGames; }

private:
    EngineHost& engine;
    unsigned long long seed;
    int maxGames;
    BotHand hand;
    BotMenus menus;
    BotPlanner planner;
    BotLedger ledger;
    bool inGame = false;
    long long gameStartFrame = 0;
    int lastLoadCount = 0;
};
