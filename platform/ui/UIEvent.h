// platform/ui/UIEvent.h — what a control calls: operations named in the scene file
// ("/GameManager#GameManager.StartGame") and listeners that code adds.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/ComponentRegistry.h"

class Scene;

class UIEvent {
public:
    std::vector<std::string> targets; // "path#Type.Operation", from the scene file

    void AddListener(std::function<void()> listener) { listeners.push_back(std::move(listener)); }
    void Invoke(Scene& scene, const ActionArgument& argument = {}) const;

    // Why a target cannot be called, or empty when it can (the loader checks every target).
    static std::string Check(const Scene& scene, const std::string& target);

private:
    std::vector<std::function<void()>> listeners;
};
