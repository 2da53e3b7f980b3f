// platform/backends/web/WebInput.cpp
#include "platform/backends/web/WebInput.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "platform/backends/web/WebCanvas.h"
#include "platform/input/InputFeed.h"

namespace {
// Browser callbacks record events in the WebInput they receive as user data; Poll() later hands
// the record to the engine and clears it. Between polls just the latest position and press are
// kept, so two clicks before one poll make one press. The gesture and hidden actions do not wait
// for the poll but run inside the browser's event. Back() is static and gets no user data, so it
// finds the instance through this pointer.
WebInput* current = nullptr; // the live one, for the page script's back button
const char* const kWindow = EMSCRIPTEN_EVENT_TARGET_WINDOW;
} // namespace

WebInput::WebInput(const WebCanvas& c) : canvas(c) {
    current = this;
    const char* target = canvas.Selector().c_str();
    emscripten_set_mousedown_callback(target, this, true, &WebInput::MouseDown);
    emscripten_set_mousemove_callback(target, this, true, &WebInput::MouseMove);
    emscripten_set_touchstart_callback(target, this, true, &WebInput::TouchStart);
    emscripten_set_touchend_callback(target, this, true, &WebInput::TouchEnd);
    emscripten_set_touchcancel_callback(target, this, true, &WebInput::TouchEnd);
    emscripten_set_keydown_callback(kWindow, this, true, &WebInput::KeyDown);
    emscripten_set_visibilitychange_callback(this, true, &WebInput::VisibilityChange);
}

WebInput::~WebInput() {
    // The canvas must still exist here, because its selector names the element to stop listening
    // on.
    const char* target = canvas.Selector().c_str();
    emscripten_set_mousedown_callback(target, nullptr, true, nullptr);
    emscripten_set_mousemove_callback(target, nullptr, true, nullptr);
    emscripten_set_touchstart_callback(target, nullptr, true, nullptr);
    emscripten_set_touchend_callback(target, nullptr, true, nullptr);
    emscripten_set_touchcancel_callback(target, nullptr, true, nullptr);
    emscripten_set_keydown_callback(kWindow, nullptr, true, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
    // If another instance has been constructed since, the pointer is its own and stays.
    if (current == this) {
        current = nullptr;
    }
}

void WebInput::Back() {
    if (current) {
        current->back = true;
    }
}

WebInput::Events WebInput::Poll(InputFeed input) {
    if (position) {
        input.MovePointer(*position);
        position.reset();
    }
    if (press) {
        input.QueuePress(*press);
        press.reset();
    }
    if (back) {
        input.QueueBack();
        back = false;
    }
    Events events;
    // Reads and clears in one step, so one hiding of the page is reported by one poll.
    events.focusLost = std::exchange(focusLost, false);
    return events;
}

void WebInput::Gesture() {
    if (firstGesture) {
        // Moved out and cleared before the call, so the action cannot run twice, and a new one it
        // registers is not wiped afterwards.
        const std::function<void()> action = std::move(firstGesture);
        firstGesture = nullptr;
        action();
    }
}

void WebInput::Press(Vector2 cssPoint) {
    const ScreenFit fit = canvas.PointFit();
    if (fit.Inside(cssPoint)) {
        press = fit.ToVirtual(cssPoint);
        // A tap brings no mouse motion, so the press itself moves the pointer to the same point.
        position = press;
    }
}

int WebInput::MouseDown(int, const EmscriptenMouseEvent* event, void* self) {
    auto& in = *static_cast<WebInput*>(self);
    in.Gesture();
    // Any button counts as the gesture, but button 0, the left one, is the only one that presses.
    if (event->button == 0) {
        in.Press({float(event->targetX), float(event->targetY)});
    }
    return 1;
}

int WebInput::MouseMove(int, const EmscriptenMouseEvent* event, void* self) {
    auto& in = *static_cast<WebInput*>(self);
    // Unlike a press, motion over the bars is recorded too.
    in.position = in.canvas.PointFit().ToVirtual({float(event->targetX), float(event->targetY)});
    return 1;
}

// Taken as handled, so the browser adds no mouse events of its own for the same tap.
int WebInput::TouchStart(int, const EmscriptenTouchEvent* event, void* self) {
    auto& in = *static_cast<WebInput*>(self);
    in.Gesture();
    const bool firstFinger = !in.touching;
    in.touching = true;
    if (firstFinger) {
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint& touch = event->touches[i];
            // The list also holds fingers that were already down; the changed one has just landed.
            if (touch.isChanged) {
                in.Press({float(touch.targetX), float(touch.targetY)});
                break;
            }
        }
    }
    return 1;
}

int WebInput::TouchEnd(int, const EmscriptenTouchEvent* event, void* self) {
    auto& in = *static_cast<WebInput*>(self);
    int stillDown = 0;
    for (int i = 0; i < event->numTouches; ++i) {
        // Lifted fingers are still listed, marked as changed. With two down and one lifted, one
        // unchanged entry remains, so touching stays true and a new finger makes no press.
        stillDown += event->touches[i].isChanged ? 0 : 1;
    }
    in.touching = stillDown > 0;
    return 1;
}

int WebInput::KeyDown(int, const EmscriptenKeyboardEvent* event, void* self) {
    auto& in = *static_cast<WebInput*>(self);
    in.Gesture();
    // A held key repeats its event; skipping repeats makes one long Escape a single back.
    if (event->repeat) {
        return 0;
    }
    if (std::strcmp(event->key, "Escape") == 0 || std::strcmp(event->key, "GoBack") == 0) {
        in.back = true;
        return 1;
    }
    return 0; // every other key keeps its meaning to the browser (F5, F11, ...)
}

int WebInput::VisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
    auto& in = *static_cast<WebInput*>(self);
    if (event->hidden) {
        in.focusLost = true;
        // Run now, since a hidden page may get no further frame in which to poll.
        if (in.hidden) {
            in.hidden();
        }
    }
    return 0;
}

// The page script calls this when the browser's back button or gesture leaves the game's page.
extern "C" EMSCRIPTEN_KEEPALIVE void PullstarBack() {
    WebInput::Back();
}
