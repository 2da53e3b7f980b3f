// platform/scene/NamedCall.cpp
#include "platform/scene/NamedCall.h"

#include <utility>

#include "platform/core/Log.h"
#include "platform/scene/Object.h"

namespace {
// Finds an operation on a component by name and runs it; a failed look-up becomes one line that
// goes to the engine's messages first and then to the observer. The observer sits in a
// function-local static, built on first use and empty until SetObserver stores one.
NamedCall::Observer& TheObserver() {
    static NamedCall::Observer observer;
    return observer;
}
} // namespace

std::string NamedCall::Target(std::string_view objectPath, std::string_view type,
                              std::string_view operation) {
    return std::string(objectPath) + "#" + std::string(type) + "." + std::string(operation);
}

bool NamedCall::Run(Component& component, std::string_view operation, const ActionArgument& argument) {
    const ComponentRegistry::Action* action = ComponentRegistry::Get().FindAction(component, operation);
    if (!action) {
        ReportUnresolved(component.GetObject().Path(), component.TypeName(), operation);
        return false;
    }
    action->run(component, argument);
    return true;
}

void NamedCall::ReportUnresolved(std::string_view objectPath, std::string_view type,
                                 std::string_view operation, std::string_view why) {
    std::string line = std::string(kUnresolved) + Target(objectPath, type, operation);
    if (!why.empty()) {
        line += " (" + std::string(why) + ")";
    }
    EngineMessage(line);
    // An empty std::function tests false here; calling one would throw std::bad_function_call.
    if (const Observer& observer = TheObserver()) {
        observer(line);
    }
}

// Handing back the old observer lets a caller put it back when done.
NamedCall::Observer NamedCall::SetObserver(Observer observer) {
    return std::exchange(TheObserver(), std::move(observer));
}
