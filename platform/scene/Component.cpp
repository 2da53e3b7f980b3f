// platform/scene/Component.cpp
#include "platform/scene/Component.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

// Reaches the transform, scene and engine through the owner, which must be set for these getters.
// IsActiveAndEnabled and SetEnabled also work without one.
Transform& Component::GetTransform() const {
    return owner->GetTransform();
}

Scene& Component::GetScene() const {
    return owner->GetScene();
}

Engine& Component::GetEngine() const {
    return owner->GetScene().GetEngine();
}

const std::string& Component::TypeName() const {
    return ComponentRegistry::Get().NameOf(*this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled && owner && owner->ActiveInHierarchy();
}

void Component::SetEnabled(bool value) {
    // Setting the same value again must not notify the scene twice.
    if (enabled == value) {
        return;
    }
    enabled = value;
    // Templates just store the flag; no scene hears of it.
    if (owner && !owner->IsTemplate()) {
        owner->GetScene().OnComponentEnabledChanged(*this, value);
    }
}
