// platform/input/InputFeed.h — what the window, the input script, a recording or the bot delivers
// for the coming frame. Only the engine's host hands one out, so components read input and never
// make it.
#pragma once
#include "platform/core/Vector2.h"
#include "platform/input/Input.h"

class InputFeed {
public:
    void QueuePress(Vector2 screenPoint) { input.QueuePress(screenPoint); }
    void QueueBack() { input.queuedBack = true; }
    void MovePointer(Vector2 screenPoint) { input.queuedPosition = screenPoint; }

    // What is queued for the coming frame (a recording reads it before the frame runs).
    bool QueuedPress() const { return input.queuedPress; }
    Vector2 QueuedPosition() const { return input.queuedPosition; }
    bool QueuedBack() const { return input.queuedBack; }
    Vector2 ScreenSize() const { return input.ScreenSize(); }

private:
    friend class EngineHost;
    explicit InputFeed(Input& in) : input(in) {}
    Input& input;
};
