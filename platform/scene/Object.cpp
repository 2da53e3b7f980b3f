// platform/scene/Object.cpp
#include "platform/scene/Object.h"

#include <algorithm>

#include "platform/scene/Scene.h"

// Keeps the object tree: an object owns its children and components, points plainly at its parent,
// and a root is owned by the scene's list. Changes of activity, parent or components made here are
// passed to the scene, which runs the creation, enable and disable steps, except for templates and
// while the scene loads. The constructor links nothing, so whoever makes an object must set its
// parent and put it in an owning list.
Object::Object(Scene& owner, std::string objectName) : name(std::move(objectName)), scene(owner) {}

Object::~Object() {
    // Children first, then components, so nothing is freed while something still names it.
    children.clear();
    // Left to member destruction, components would go first, since they are declared after
    // children.
    components.clear();
}

Object& Object::Root() {
    Object* o = this;
    while (o->parent) {
        o = o->parent;
    }
    return *o;
}

Object* Object::FindChild(std::string_view childName) const {
    for (const auto& child : children) {
        if (child->name == childName) {
            return child.get();
        }
    }
    return nullptr;
}

// An empty path gives this object itself. "A/B" looks up A, then B below it; the first missing
// name ends the walk with nullptr.
Object* Object::FindDescendant(std::string_view path) const {
    const Object* o = this;
    while (!path.empty() && o) {
        const std::size_t slash = path.find('/');
        o = o->FindChild(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(o);
}

std::size_t Object::ChildIndex() const {
    const auto& siblings = parent ? parent->children : scene.Roots();
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return i;
        }
    }
    return 0;
}

bool Object::IsDescendantOf(const Object& other) const {
    for (const Object* o = parent; o; o = o->parent) {
        if (o == &other) {
            return true;
        }
    }
    return false;
}

std::string Object::Path() const {
    if (!parent) {
        return (isTemplate ? "@" : "/") + name;
    }
    return parent->Path() + "/" + name;
}

bool Object::ActiveInHierarchy() const {
    for (const Object* o = this; o; o = o->parent) {
        if (!o->activeSelf) {
            return false;
        }
    }
    return true;
}

void Object::SetActive(bool active) {
    if (activeSelf == active) {
        return;
    }
    // Activity is compared across the whole chain: switching a child on under an inactive parent
    // changes activeSelf but runs no steps.
    const bool wasActive = ActiveInHierarchy();
    activeSelf = active;
    const bool nowActive = ActiveInHierarchy();
    if (isTemplate || scene.IsLoading() || wasActive == nowActive) {
        return;
    }
    if (nowActive) {
        scene.OnActivated(*this);
    } else {
        scene.OnDeactivated(*this);
    }
}

void Object::SetParent(Object* newParent, bool worldPositionStays) {
    // A parent from the object's own subtree would close a loop, and every walk up through parent
    // would then never end.
    if (newParent == parent || newParent == this || (newParent && newParent->IsDescendantOf(*this))) {
        return;
    }
    // The world pose depends on the parent, so it has to be read before the move.
    const Vector3 worldPosition = transform.Position();
    const Quaternion worldRotation = transform.Rotation();
    const Vector3 worldScale = transform.LossyScale();
    const bool wasActive = ActiveInHierarchy();

    auto& from = parent ? parent->children : scene.roots;
    const auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
    // Ownership is taken out before the erase, which would otherwise free this very object.
    std::unique_ptr<Object> self = std::move(*it);
    from.erase(it);
    parent = newParent;
    ++parentChanges;
    (newParent ? newParent->children : scene.roots).push_back(std::move(self));

    if (worldPositionStays) {
        transform.SetPosition(worldPosition);
        transform.SetRotation(worldRotation);
        const Vector3 parentScale = newParent ? newParent->transform.LossyScale() : Vector3::One();
        // World scale 6 under a parent scale of 2 gives local scale 3; on an axis where the parent
        // has 0, the world value is kept.
        const auto safeDivide = [](float a, float b) { return b != 0.0f ? a / b : a; };
        transform.SetLocalScale({safeDivide(worldScale.x, parentScale.x),
                                 safeDivide(worldScale.y, parentScale.y),
                                 safeDivide(worldScale.z, parentScale.z)});
    } else {
        transform.SetLocalPosition(transform.LocalPosition()); // counts as a change for physics
    }
    scene.OnHierarchyChanged();

    const bool nowActive = ActiveInHierarchy();
    if (!isTemplate && !scene.IsLoading() && wasActive != nowActive) {
        nowActive ? scene.OnActivated(*this) : scene.OnDeactivated(*this);
    }
}

Component& Object::Attach(std::unique_ptr<Component> component) {
    // The owner must be set before the scene is told, because its activation steps read it.
    component->owner = this;
    Component& added = *component;
    components.push_back(std::move(component));
    scene.OnHierarchyChanged();
    if (!isTemplate && !scene.IsLoading() && ActiveInHierarchy()) {
        scene.OnActivated(*this); // only the new component is not yet created or enabled
    }
    return added;
}
