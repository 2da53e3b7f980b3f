// app/InputScript.cpp
#include "app/InputScript.h"

#include <sstream>

#include "platform/core/RegularFile.h"
#include "platform/engine/EngineHost.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/UISystem.h"

namespace {
// Reads a text of timed input events and plays them into the engine's input queue. Parse checks
// the text line by line and stops at the first bad one with an error that names file and line;
// Load does the same for a file on disk. Events stay in file order, and an index by frame number
// points into them for Deliver. Deliver has to be called with each frame number the script uses,
// since an event whose frame is not asked for is not queued.
bool ReadNumber(std::istringstream& in, double& value) {
    std::string word;
    if (!(in >> word)) {
        return false;
    }
    try {
        std::size_t used = 0;
        value = std::stod(word, &used);
        // The whole word must be used up, so "12px" is refused although stod reads 12 from it;
        // "inf" and "nan", which stod accepts, fail the second test.
        return used == word.size() && std::isfinite(value);
    } catch (const std::exception&) {
        return false;
    }
}
// Why a press at the control's centre would not reach it now; empty when it would.
std::string WhyNotPressable(Engine& engine, const UIElement& element) {
    if (!element.IsVisible()) {
        return "it is not shown";
    }
    if (element.InMotion()) {
        return "its panel is still sliding";
    }
    // The hit test runs at the same point Deliver presses, so its answer holds for the press
    // itself. Null means that nothing takes a tap there.
    const UIElement* top = engine.GetUI().HitTest(engine.GetScene(), element.ScreenRect().Center());
    if (top != &element) {
        return top ? "\"" + top->GetObject().name + "\" lies over it" : "it takes no taps";
    }
    const Button* button = element.GetComponent<Button>();
    if (button && (!button->IsActiveAndEnabled() || !button->interactable)) {
        return "it is not interactable";
    }
    return {};
}
} // namespace

InputScript InputScript::Parse(const std::string& text, const std::string& fileName) {
    InputScript script;
    script.fileName = fileName;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
        // Without a '#', find gives npos and substr keeps the whole line. A '#' cuts wherever it
        // stands, so a name after press cannot contain one.
        const std::string line = raw.substr(0, raw.find('#'));
        std::istringstream in(line);
        std::string frameWord;
        if (!(in >> frameWord)) {
            continue; // blank or comment
        }
        Event e;
        e.line = lineNumber;
        try {
            std::size_t used = 0;
            e.frame = std::stoll(frameWord, &used);
            // "10x" gives used = 2 for a word of 3 characters and is refused, as is frame 0. The
            // throw lands in the catch below, so these cases share one message with stoll's own
            // failures.
            if (used != frameWord.size() || e.frame < 1) {
                throw std::invalid_argument("frame");
            }
        } catch (const std::exception&) {
            throw InputScriptError(where + "expected a frame number of 1 or more, got \"" + frameWord + "\"");
        }
        std::string verb;
        if (!(in >> verb)) {
            throw InputScriptError(where + "expected tap, tapworld, press or back after the frame");
        }
        double x = 0, y = 0, z = 0;
        if (verb == "tap") {
            e.kind = Event::Kind::Tap;
            if (!ReadNumber(in, x) || !ReadNumber(in, y)) {
                throw InputScriptError(where + "tap needs two numbers: X Y in pixels");
            }
            e.point = {float(x), float(y), 0};
        } else if (verb == "tapworld") {
            e.kind = Event::Kind::TapWorld;
            if (!ReadNumber(in, x) || !ReadNumber(in, y) || !ReadNumber(in, z)) {
                throw InputScriptError(where + "tapworld needs three numbers: X Y Z of a world point");
            }
            e.point = {float(x), float(y), float(z)};
        } else if (verb == "press") {
            e.kind = Event::Kind::Press;
            if (!(in >> e.name)) {
                throw InputScriptError(where + "press needs the name of a control's object");
            }
        } else if (verb == "back") {
            e.kind = Event::Kind::Back;
        } else {
            throw InputScriptError(where + "unknown event \"" + verb + "\" (tap, tapworld, press or back)");
        }
        std::string extra;
        if (in >> extra) {
            throw InputScriptError(where + "unexpected \"" + extra + "\" at the end of the line");
        }
        // The index is taken before the push, while size() is still the position the event is
        // about to get. Unlike pointers, indices stay good when the vector grows or the script is
        // copied.
        script.byFrame.emplace(e.frame, script.events.size());
        script.events.push_back(e);
    }
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    // a script is a few lines a person wrote; a megabyte-long one is not a script
    constexpr std::size_t kMaxScript = 16 * 1024 * 1024;
    const RegularFile::Contents contents = RegularFile::Read(path, kMaxScript);
    if (!contents.Ok()) {
        throw InputScriptError(contents.error + " (the input script)");
    }
    return Parse(contents.bytes, path);
}

void InputScript::Deliver(EngineHost& engine, long long frame) const {
    // Events of one frame come out in file order, because a multimap keeps equal keys in the order
    // of insertion. A frame without events gives an empty range.
    const auto [first, last] = byFrame.equal_range(frame);
    for (auto it = first; it != last; ++it) {
        const Event& e = events[it->second];
        const std::string where = fileName + ":" + std::to_string(e.line) + ": ";
        InputFeed input = engine.Feed();
        switch (e.kind) {
        case Event::Kind::Tap:
            input.QueuePress({e.point.x, e.point.y});
            break;
        case Event::Kind::TapWorld: {
            // The point is projected at delivery and not at parsing, so the press goes where the
            // camera shows it at that frame. Having no main camera ends in the same error as a
            // point that cannot be projected.
            const Camera* camera = engine.GetRender().MainCamera(engine.GetScene());
            const auto screen = camera ? camera->WorldToScreenPoint(e.point) : std::nullopt;
            if (!screen) {
                throw InputScriptError(where + "that world point is not in front of the camera at frame " +
                                       std::to_string(frame));
            }
            input.QueuePress(*screen);
            break;
        }
        case Event::Kind::Press: {
            const Object* object = engine.GetScene().Find(e.name);
            const UIElement* element = object ? object->GetComponent<UIElement>() : nullptr;
            if (!element) {
                throw InputScriptError(where + "no active control named \"" + e.name + "\" at frame " +
                                       std::to_string(frame));
            }
            // A control that cannot be pressed stops the script with the reason, instead of
            // queueing a press that would miss it. Events of this frame handled earlier are
            // already queued by then.
            if (const std::string why = WhyNotPressable(engine, *element); !why.empty()) {
                throw InputScriptError(where + "cannot press \"" + e.name + "\" at frame " +
                                       std::to_string(frame) + ": " + why);
            }
            input.QueuePress(element->ScreenRect().Center());
            break;
        }
        case Event::Kind::Back:
            input.QueueBack();
            break;
        }
    }
}
