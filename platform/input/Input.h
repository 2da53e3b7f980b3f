// platform/input/Input.h — the primary pointer and the back key, as read at the start of a frame.
#pragma once
#include "platform/core/Vector2.h"

// The virtual screen the headless runner and the input script measure in (y down).
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

class Input {
public:
    // the readings of this frame
    bool PointerDown() const { return pointerDown; }
    Vector2 PointerPosition() const { return pointerPosition; }
    bool BackDown() const { return backDown; }
    // Whether the pointer lies over any UI element (set by the UI system each frame).
    bool PointerOverUI() const { return pointerOverUI; }

    // --- engine side: what the window or the input script delivered for the coming frame ---
    void QueuePress(Vector2 screenPoint);
    void QueueBack() { queuedBack = true; }
    void MovePointer(Vector2 screenPoint) { queuedPosition = screenPoint; }
    // What is queued for the coming frame (a recording reads it before the frame runs).
    bool QueuedPress() const { return queuedPress; }
    Vector2 QueuedPosition() const { return queuedPosition; }
    bool QueuedBack() const { return queuedBack; }
    // Takes the queued events as this frame's readings.
    void BeginFrame();
    // A modal overlay swallowed this frame's press and back key.
    void Swallow() { pointerDown = false, backDown = false; }
    void SetPointerOverUI(bool over) { pointerOverUI = over; }
    Vector2 ScreenSize() const { return screenSize; }
    void SetScreenSize(Vector2 size) { screenSize = size; }

private:
    Vector2 screenSize{kScreenWidth, kScreenHeight};
    bool pointerDown = false;
    bool backDown = false;
    bool pointerOverUI = false;
    Vector2 pointerPosition;
    bool queuedPress = false;
    bool queuedBack = false;
    Vector2 queuedPosition;
};
