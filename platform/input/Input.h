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
    Vector2 ScreenSize() const { return screenSize; }

private:
    // What the window or the input script delivered reaches the coming frame through the feed;
    // the engine and the UI system turn it into this frame's readings.
    friend class InputFeed;
    friend class Engine;
    friend class UISystem;

    void QueuePress(Vector2 screenPoint);
    // Takes the queued events as this frame's readings.
    void BeginFrame();
    // A modal overlay swallowed this frame's press and back key.
    void Swallow() { pointerDown = false, backDown = false; }
    void SetPointerOverUI(bool over) { pointerOverUI = over; }

    Vector2 screenSize{kScreenWidth, kScreenHeight};
    bool pointerDown = false;
    bool backDown = false;
    bool pointerOverUI = false;
    Vector2 pointerPosition;
    bool queuedPress = false;
    bool queuedBack = false;
    Vector2 queuedPosition;
};
