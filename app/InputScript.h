// app/InputScript.h — a scripted player: one event per line, "FRAME tap X Y",
// "FRAME tapworld X Y Z", "FRAME press NAME" or "FRAME back"; "#" starts a comment.
#pragma once
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Vector3.h"

class EngineHost;

// A bad line: the message reads "FILE:LINE: what was wrong".
class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputScript {
public:
    struct Event {
        enum class Kind { Tap, TapWorld, Press, Back };
        Kind kind = Kind::Tap;
        long long frame = 0;
        Vector3 point;    // tap: x, y in pixels; tapworld: a world point
        std::string name; // press: the control's object
        int line = 0;
    };

    static InputScript Parse(const std::string& text, const std::string& fileName);
    static InputScript Load(const std::string& path);

    // Queues this frame's events on the engine's input, before the frame runs.
    void Deliver(EngineHost& engine, long long frame) const;
    const std::vector<Event>& Events() const { return events; }

private:
    std::string fileName;
    std::vector<Event> events;
    std::multimap<long long, std::size_t> byFrame;
};
