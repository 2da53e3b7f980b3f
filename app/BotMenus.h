// app/BotMenus.h — how the bot gets through everything that is not play: the leaderboard and the
// advert overlays, the options screen, the main menu's PLAY and the hints that freeze the game.
#pragma once

class BotHand;
class Engine;

class BotMenus {
public:
    BotMenus(Engine& engine, BotHand& hand) : engine(engine), hand(hand) {}

    // Looks at the screen before a frame and taps what a player would; true when that tap is
    // PLAY, so a game starts.
    bool BeforeFrame();

private:
    void Press(const char* control);

    Engine& engine;
    BotHand& hand;
    long long menuFrames = 0;
    double frozenSince = -1.0;
};
