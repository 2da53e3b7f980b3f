// app/BotHand.cpp
#include "app/BotHand.h"

#include "platform/engine/Engine.h"

void BotHand::Tap(Vector2 screen) {
    engine.GetInput().QueuePress(screen);
    lastTapFrame = engine.GetTime().FrameCount() + 1;
}
