// game/flow/Companion.cpp
#include "game/flow/Companion.h"

#include "platform/scene/Object.h"

// Reaches components and their operations through runtime strings, so a caller needn't know the
// companion's class. FindCompanion returns null when nothing matches, and that result can go
// straight into CallOperation, which then answers false.
Component* FindCompanion(const Object& object, std::string_view typeName) {
    for (const auto& c : object.Components()) {
        if (c->TypeName() == typeName) {
            return c.get();
        }
    }
    return nullptr;
}

bool CallOperation(Component* component, std::string_view operation, const ActionArgument& argument) {
    if (!component) {
        return false;
    }
    const ComponentRegistry::Action* action = ComponentRegistry::Get().FindAction(*component, operation);
    if (!action) {
        return false;
    }
    // True means only that the operation was run, not that it had any effect.
    action->run(*component, argument);
    return true;
}
