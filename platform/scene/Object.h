// platform/scene/Object.h — a named, tagged scene object with a transform, children and components.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/CountedField.h"
#include "platform/core/Handle.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

class Scene;

// The component as a T, or nullptr. What a concrete type can be cast to is learnt once per type
// and per T: dynamic_cast compares type names as strings at every step up the hierarchy, which
// made look-ups by type a large part of a busy frame.
template <class T> T* ComponentAs(Component* c) {
    const std::type_info* type = &typeid(*c);
    thread_local std::vector<std::pair<const std::type_info*, bool>> known;
    for (const auto& [seen, castable] : known) {
        if (seen == type) {
            if (!castable) {
                return nullptr;
            }
            if constexpr (std::is_base_of_v<Component, T>) {
                return static_cast<T*>(c);
            } else {
                return dynamic_cast<T*>(c);
            }
        }
    }
    T* cast = dynamic_cast<T*>(c);
    known.emplace_back(type, cast != nullptr);
    return cast;
}

class Object : public Handled {
public:
    Object(Scene& scene, std::string name);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() override;

    std::string name;
    std::string tag = "Untagged";
    // Read as a number and set directly; every object's layer writes are counted together, so
    // the physics asks each object for its layer only after some layer was written.
    struct LayerCount {
        static inline unsigned long long writes = 0;
    };
    CountedField<int, LayerCount> layer{0};
    static unsigned long long LayerWrites() { return LayerCount::writes; }
    // How many times any object was given a new parent, ever.
    static unsigned long long ParentChanges() { return parentChanges; }

    Transform& GetTransform() { return transform; }
    const Transform& GetTransform() const { return transform; }
    Scene& GetScene() const { return scene; }

    // hierarchy
    Object* Parent() const { return parent; }
    const std::vector<std::unique_ptr<Object>>& Children() const { return children; }
    Object& Root();
    // The direct child of that name, active or not.
    Object* FindChild(std::string_view childName) const;
    // The descendant at a slash-separated path of child names ("GoalGlow/OrbGlow").
    Object* FindDescendant(std::string_view path) const;
    std::size_t ChildIndex() const;
    // Re-parents, by default keeping the world pose. nullptr makes it a root.
    void SetParent(Object* newParent, bool worldPositionStays = true);
    bool IsDescendantOf(const Object& other) const;
    std::string Path() const; // "/GameManager/PlayerSpawn"; templates start with "@Name"

    // activity: an inactive object and its descendants get no ticks
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    // components
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    template <class T> T* GetComponent() const {
        for (const auto& c : components) {
            if (auto* t = ComponentAs<T>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components) {
            if (auto* t = ComponentAs<T>(c.get())) {
                found.push_back(t);
            }
        }
        return found;
    }
    // Own object first, then ancestors.
    template <class T> T* GetComponentInParent() const {
        for (const Object* o = this; o; o = o->parent) {
            if (T* t = o->GetComponent<T>()) {
                return t;
            }
        }
        return nullptr;
    }
    // Own object first, then descendants depth-first; inactive ones only when asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) {
            return nullptr;
        }
        if (T* t = GetComponent<T>()) {
            return t;
        }
        for (const auto& child : children) {
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& found, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) {
            return;
        }
        for (T* t : GetComponents<T>()) {
            found.push_back(t);
        }
        for (const auto& child : children) {
            child->GetComponentsInChildren(found, includeInactive);
        }
    }
    // Adds a component; on a live, active object its creation and enable steps run at once.
    template <class T> T& AddComponent() { return static_cast<T&>(Attach(std::make_unique<T>())); }
    Component& Attach(std::unique_ptr<Component> component);

    // state the scene keeps
    bool IsTemplate() const { return isTemplate; }
    bool IsMarkedForDestroy() const { return markedForDestroy; }

private:
    friend class Scene;

    Scene& scene;
    Transform transform{*this};
    Object* parent = nullptr;
    std::vector<std::unique_ptr<Object>> children;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    bool isTemplate = false;
    bool markedForDestroy = false;
    bool survivesLoad = false;
    static inline unsigned long long parentChanges = 0;
};

template <class T> T* Component::GetComponent() const {
    return owner->GetComponent<T>();
}
template <class T> T* Component::GetComponentInParent() const {
    return owner->GetComponentInParent<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner->GetComponentInChildren<T>(includeInactive);
}
