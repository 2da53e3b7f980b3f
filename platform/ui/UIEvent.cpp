// platform/ui/UIEvent.cpp
#include "platform/ui/UIEvent.h"

#include "platform/scene/NamedCall.h"
#include "platform/scene/Scene.h"

namespace {
// Either component and action are set and problem is empty, or both are null and problem says why.
struct Target {
    Component* component = nullptr;
    const ComponentRegistry::Action* action = nullptr;
    std::string problem;
};

// In "/GameManager#GameManager.StartGame" the hash is at 12 and the dot at 24, so the type is the
// 24 - 12 - 1 = 11 characters between them.
Target Resolve(const Scene& scene, const std::string& target) {
    const std::size_t hash = target.find('#');
    // Searching from the end lets the path contain dots.
    const std::size_t dot = target.rfind('.');
    if (hash == std::string::npos || dot == std::string::npos || dot < hash) {
        return {nullptr, nullptr, "expected \"/path#Type.Operation\", got \"" + target + "\""};
    }
    const std::string path = target.substr(0, hash);
    const std::string type = target.substr(hash + 1, dot - hash - 1);
    const std::string operation = target.substr(dot + 1);
    Object* object = scene.FindByPath(path);
    if (!object) {
        return {nullptr, nullptr, "no object at " + path};
    }
    // The first component with this type name decides; a second one is not tried.
    for (const auto& c : object->Components()) {
        if (c->TypeName() == type) {
            const ComponentRegistry::Action* action = ComponentRegistry::Get().FindAction(*c, operation);
            if (!action) {
                return {nullptr, nullptr, type + " has no operation " + operation};
            }
            return {c.get(), action, {}};
        }
    }
    return {nullptr, nullptr, "no " + type + " on " + path};
}
// Splits the target again for the report; one that cannot be split goes whole in the path's place,
// with "?" for the rest.
void ReportUnresolved(const std::string& target, const std::string& problem) {
    const std::size_t hash = target.find('#');
    const std::size_t dot = target.rfind('.');
    if (hash == std::string::npos || dot == std::string::npos || dot < hash) {
        NamedCall::ReportUnresolved(target, "?", "?", problem);
        return;
    }
    NamedCall::ReportUnresolved(target.substr(0, hash), target.substr(hash + 1, dot - hash - 1),
                                target.substr(dot + 1), problem);
}
} // namespace

std::string UIEvent::Check(const Scene& scene, const std::string& target) {
    return Resolve(scene, target).problem;
}

// Targets run before listeners. Each is resolved just before its call, so it sees what earlier
// ones did to the scene, and a failed one does not stop the rest.
void UIEvent::Invoke(Scene& scene, const ActionArgument& argument) const {
    for (const std::string& target : targets) {
        const Target t = Resolve(scene, target);
        if (t.action) {
            t.action->run(*t.component, argument);
        } else {
            ReportUnresolved(target, t.problem);
        }
    }
    // Growing the vector during the loop would invalidate its iterators; a listener added now is
    // first called by the next Invoke.
    const auto snapshot = listeners; // a listener may add more
    for (const auto& listener : snapshot) {
        listener();
    }
}
