// app/BotHand.h — the bot's finger: a tap on the screen for the next frame, and when the last one
// landed, so the bot's menus and its planner space their taps alike.
#pragma once
#include "platform/core/Vector2.h"

class EngineHost;

class BotHand {
public:
    explicit BotHand(EngineHost& engine) : engine(engine) {}

    void Tap(Vector2 screen);
    // the frame the last tap lands in
    long long LastTapFrame() const { return lastTapFrame; }

private:
    EngineHost& engine;
    long long lastTapFrame = -100;
};
