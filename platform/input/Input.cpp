// platform/input/Input.cpp
#include "platform/input/Input.h"

// Holds a press until BeginFrame makes it that frame's reading; a second press before then
// replaces the first one's position.
void Input::QueuePress(Vector2 screenPoint) {
    queuedPress = true;
    queuedPosition = screenPoint;
}

void Input::BeginFrame() {
    pointerDown = queuedPress;
    backDown = queuedBack;
    pointerPosition = queuedPosition;
    // The flags are spent after one frame, while the queued position stays, so the pointer rests
    // where it was.
    queuedPress = false;
    queuedBack = false;
}
