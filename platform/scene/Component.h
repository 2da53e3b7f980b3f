// platform/scene/Component.h — a part of an object; behaviours override the hooks they need.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/scene/FieldVisitor.h"

class Collider;
class Engine;
class Object;
class Scene;
class Transform;
struct Collision;

class Component : public Handled {
public:
    Component() = default;
    // A copy keeps the settings (fields and enabled flag), never the owner or lifecycle state.
    Component(const Component& other) : Handled(other), enabled(other.enabled) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    // ownership
    Object& GetObject() const { return *owner; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    Engine& GetEngine() const;
    // The registered type name ("PlayerScript"), as scene files and dumps write it.
    const std::string& TypeName() const;

    // enabled flag: disabling stops ticks (and fires OnDisabled), not routines
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value);
    // enabled and on an object active in the hierarchy
    bool IsActiveAndEnabled() const;
    // Its creation step has run (contact hooks reach created components, enabled or not).
    bool IsCreated() const { return created; }

    // look-ups on the own object, its ancestors and descendants
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInParent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;

    // what the scene file may set and the dump shows
    virtual void Fields(FieldVisitor&) {}

protected: // hooks, called by the engine
    friend class Scene;
    friend class Object;
    friend class ComponentRegistry; // reads which hooks a type overrides
    friend class RenderSystem;
    friend class Engine;
    virtual void Create() {}
    virtual void Start() {}
    virtual void Tick() {}
    virtual void LateTick() {}
    virtual void PhysicsTick() {}
    virtual void OnTriggerEntered(Collider&) {}
    virtual void OnCollisionEntered(const Collision&) {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnQuit() {}
    // On the camera's object, right before each culling pass.
    virtual void OnPreCull() {}
    // Right before the component is freed at the end of a frame or by a scene load.
    virtual void OnDestroyed() {}

private:
    Object* owner = nullptr;
    bool enabled = true;
    bool created = false;
    bool started = false;
    bool enableDelivered = false; // OnEnabled ran and OnDisabled has not since
    // the scene's typed lists this component belongs to, learnt for the first `typeSlotsKnown`
    std::uint64_t typeSlots = 0;
    int typeSlotsKnown = 0;
    // the per-frame hooks its registered type overrides (all for a type never registered)
    unsigned phaseHooks = 0;
    bool phaseHooksKnown = false;
};
