// app/BotHand.cpp
#include "app/BotHand.h"

#include "platform/engine/EngineHost.h"

void BotHand::Tap(Vector2 screen) {
    engine.Feed().QueuePress(screen);
    // The press lands in the coming frame, one past the count.
    lastTapFrame = engine.GetTime().FrameCount() + 1;
}
