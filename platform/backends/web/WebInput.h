// platform/backends/web/WebInput.h — the page's events turned into the engine's input, as the
// window does it: a left click or the first finger's touch on the game area is the frame's
// press, mouse motion the pointer position, Escape and the browser's back button the back key;
// the page going hidden is a loss of focus.
#pragma once
#include <functional>
#include <optional>

#include "platform/core/Vector2.h"

class InputFeed;
class WebCanvas;

class WebInput {
public:
    // What a poll saw besides input.
    struct Events {
        bool focusLost = false; // the page went hidden (another tab, the phone's home screen)
    };

    // Listens on the canvas, the window and the document until destroyed. One at a time.
    explicit WebInput(const WebCanvas& canvas);
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // Runs once, inside the handler of the first press or key, where the browser allows what
    // needs a gesture (starting sound).
    void OnFirstGesture(std::function<void()> action) { firstGesture = std::move(action); }
    // Runs whenever the page goes hidden, inside that event (to save what must outlive the tab).
    void OnHidden(std::function<void()> action) { hidden = std::move(action); }

    // Hands over everything since the last poll.
    Events Poll(InputFeed input);

    // The browser's back button, which the page's script reports.
    static void Back();

private:
    void Gesture();
    void Press(Vector2 cssPoint);

    static int MouseDown(int type, const struct EmscriptenMouseEvent* event, void* self);
    static int MouseMove(int type, const struct EmscriptenMouseEvent* event, void* self);
    static int TouchStart(int type, const struct EmscriptenTouchEvent* event, void* self);
    static int TouchEnd(int type, const struct EmscriptenTouchEvent* event, void* self);
    static int KeyDown(int type, const struct EmscriptenKeyboardEvent* event, void* self);
    static int VisibilityChange(int type, const struct EmscriptenVisibilityChangeEvent* event, void* self);

    const WebCanvas& canvas;
    std::function<void()> firstGesture;
    std::function<void()> hidden;
    std::optional<Vector2> press; // in the virtual screen
    std::optional<Vector2> position;
    bool back = false;
    bool focusLost = false;
    bool touching = false; // a finger is down: further fingers are not presses
};
