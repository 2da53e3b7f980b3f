// platform/scene/Scene.h — the objects of the running scene, its templates and layers, and the
// lifecycle rules every component lives by.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Object.h"

class Engine;

class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& GetEngine() const { return engine; }

    // building
    Object& CreateObject(std::string name, Object* parent = nullptr);
    // Deep-copies an object tree (a template or a scene object) under parent, or as a root.
    // References inside the copied tree point into the copy. The copy's creation and enable
    // steps run before this returns; its start step runs before its first tick.
    Object& Instantiate(const Object& original, Object* parent = nullptr);
    Object& Instantiate(const Object& original, const Vector3& position, const Quaternion& rotation,
                        Object* parent = nullptr);
    // Marks at once; removal happens at the end of the frame, or after `delay` s of game time.
    void Destroy(Object& object, double delay = 0.0);
    // Keeps a root object alive through scene loads.
    void DontDestroyOnLoad(Object& object);

    // look-ups (active objects, in scene order)
    Object* Find(std::string_view name) const;
    Object* FindWithTag(std::string_view tag) const;
    std::vector<Object*> FindObjectsWithTag(std::string_view tag) const;
    // Any object, active or not, at a path: "/GameManager/PlayerSpawn".
    Object* FindByPath(std::string_view path) const;
    const std::vector<std::unique_ptr<Object>>& Roots() const { return roots; }
    // Every object in scene order (depth-first, parent before children), active or not.
    void ForEachObject(const std::function<void(Object&)>& visit) const;

    // templates: object trees that are never ticked but can be measured and copied
    Object& CreateTemplate(std::string name);
    Object* FindTemplate(std::string_view name) const;

    // layers
    void SetLayerName(int layer, std::string name);
    const std::string& LayerName(int layer) const { return layerNames.at(layer); }
    int NameToLayer(std::string_view name) const; // -1 when no layer has that name

    // Every component that is a T, in scene order, on active and inactive objects alike (not
    // templates). Kept per type until the hierarchy changes, for the systems that visit every
    // renderer, element or camera each frame; callers filter by activity themselves.
    template <class T> std::vector<T*> ComponentsOfType() const {
        static_assert(std::is_base_of_v<Component, T>);
        static const int slot =
            RegisterTypeSlot([](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
        const std::vector<Component*>& all = TypedComponents(slot);
        std::vector<T*> typed;
        typed.reserve(all.size());
        for (Component* c : all) {
            typed.push_back(static_cast<T*>(c));
        }
        return typed;
    }

    // the per-frame phases a component may hook
    enum class Phase { Tick, LateTick, PhysicsTick };
    // Something may have become ready to start since the last start pass (a copy made this frame).
    bool StartsPending() const { return startsPending; }

    // counts, for tests and the soak run
    std::size_t ObjectCount() const;
    std::size_t ComponentCount() const;

private: // the engine's side: the frame loop, loads, and the objects and components reporting in
    friend class Engine;
    friend class EngineHost;
    friend class Object;
    friend class Component;

    // Runs creation steps of every active component, then enable steps (a whole scene load).
    void AwakeAll();
    // Start steps of components that are created, active and enabled but not started.
    void RunPendingStarts();
    void RunPhase(Phase phase);
    // Removes what is marked for destruction.
    void FlushDestroyed();
    // Frees everything but the objects that survive loads (and the templates too).
    void Clear();
    void RunQuitHooks();
    // Called by Object when activity or the hierarchy changes.
    void OnActivated(Object& object);
    void OnDeactivated(Object& object);
    void OnComponentEnabledChanged(Component& component, bool enabled);
    void OnHierarchyChanged() {
        orderDirty = true;
        startsPending = true;
    }
    bool IsLoading() const { return loading; }
    void SetLoading(bool value) { loading = value; }

    void CollectComponents(Object& object, std::vector<Component*>& out, bool onlyActive) const;
    void Awake(std::vector<Component*>& components);
    void Free(std::unique_ptr<Object>& object);
    std::unique_ptr<Object> CloneTree(const Object& original, std::map<const Handled*, Handled*>& mapping);
    void RebuildOrder() const;
    // the started components of the order whose type has the phase's hook, which alone can tick
    const std::vector<Component*>& Ticking(Phase phase);

    // typed lists: each type asked for gets a slot; a component learns once which slots it
    // belongs to, so a rebuild is one pass over the order without casts
    using TypeTest = bool (*)(const Component&);
    static int RegisterTypeSlot(TypeTest test);
    const std::vector<Component*>& TypedComponents(int slot) const;

    Engine& engine;
    std::vector<std::unique_ptr<Object>> roots;
    std::vector<std::unique_ptr<Object>> templates;
    std::array<std::string, 32> layerNames;
    mutable std::vector<Component*> order; // every component in scene order, rebuilt when dirty
    mutable bool orderDirty = true;
    mutable std::uint64_t orderVersion = 0;         // counts the rebuilds
    std::array<std::vector<Component*>, 3> ticking; // per phase
    std::uint64_t tickingVersion = ~std::uint64_t{0};
    bool startsSinceTicking = false;
    bool startsPending = true; // something may have become ready to start since the last pass
    mutable std::vector<std::vector<Component*>> typed; // per slot
    mutable std::uint64_t typedVersion = ~std::uint64_t{0};
    std::vector<HandleId> pendingDestroy;
    bool loading = false;
};
