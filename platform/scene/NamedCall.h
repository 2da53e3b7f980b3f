// platform/scene/NamedCall.h — calling a registered operation by its name, as delayed calls and
// control targets do. A rename compiles and passes while the call quietly does nothing, so a name
// that resolves to nothing is a fault: one stderr line names the object, the component and the
// operation ("/GameManager#GoalManager.SpawnGoal"), and the tests fail on that line.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/scene/ComponentRegistry.h"

class NamedCall {
public:
    // The start of every line that reports a call finding nothing.
    static constexpr std::string_view kUnresolved = "call by name found nothing: ";

    // Runs the component's operation of that name; reports and returns false when it has none.
    static bool Run(Component& component, std::string_view operation, const ActionArgument& argument = {});
    // The line for a call whose target (object path, component type, operation) resolved to
    // nothing; `why` says which part was missing, when that is more than the operation.
    static void ReportUnresolved(std::string_view objectPath, std::string_view type,
                                 std::string_view operation, std::string_view why = {});
    static std::string Target(std::string_view objectPath, std::string_view type, std::string_view operation);

    // Tests hear every report as well (the test world fails on one it did not expect).
    using Observer = std::function<void(const std::string& line)>;
    // Returns the observer it replaces.
    static Observer SetObserver(Observer observer);
};
