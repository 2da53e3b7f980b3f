// game/flow/Companion.h — finding a component by its registered type name and calling its
// operations by name, for companions that a subsystem may or may not have in the scene.
#pragma once
#include <string_view>

#include "platform/scene/ComponentRegistry.h"

class Object;

// The first component on the object whose type is registered under that name.
Component* FindCompanion(const Object& object, std::string_view typeName);
// Calls a registered operation; false when the component or the operation is missing.
bool CallOperation(Component* component, std::string_view operation, const ActionArgument& argument = {});
