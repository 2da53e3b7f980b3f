// platform/scene/Scene.cpp — object lifecycles: creation, enabling, starting, ticking and freeing.
#include "platform/scene/Scene.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "platform/engine/Engine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/PassiveFieldVisitor.h"

namespace {
// Points references that name something inside a copied tree at its copy.
class RemapVisitor final : public PassiveFieldVisitor {
public:
    // Holds the map by reference, so the map must outlive the visitor; Instantiate keeps both as
    // locals, the map first.
    explicit RemapVisitor(const std::map<const Handled*, Handled*>& m) : mapping(m) {}

protected:
    void RefField(const char*, const RefSlot& slot) override { Remap(slot.id); }
    void RefListField(const char*, const RefListSlot& slot) override {
        for (std::size_t i = 0; i < slot.size(); ++i) {
            Remap(slot.at(i));
        }
    }

private:
    void Remap(HandleId& id) const {
        // An id that names something outside the copied tree is not in the map and stays as it is,
        // so the copy shares that target with the original.
        if (const auto it = mapping.find(Handled::Resolve(id)); it != mapping.end()) {
            id = it->second->Id();
        }
    }
    const std::map<const Handled*, Handled*>& mapping;
};
} // namespace

// Layers without a name here, such as 3, stay empty, and NameToLayer passes over them.
Scene::Scene(Engine& e) : engine(e) {
    layerNames[0] = "Default";
    layerNames[1] = "TransparentFX";
    layerNames[2] = "Ignore Raycast";
    layerNames[4] = "Water";
    layerNames[5] = "UI";
}

Scene::~Scene() {
    // Clear spares roots marked to survive a load; dropping the marks makes it free them all, with
    // their hooks, while the scene is still whole.
    for (auto& root : roots) {
        root->survivesLoad = false;
    }
    Clear();
}

// --- building -----------------------------------------------------------------------------------

Object& Scene::CreateObject(std::string name, Object* parent) {
    auto object = std::make_unique<Object>(*this, std::move(name));
    Object& created = *object;
    created.parent = parent;
    if (parent) {
        // A child of a template is a template too, which keeps it out of activation and Destroy.
        // The layer is copied once; later changes to the parent's layer do not follow.
        created.isTemplate = parent->isTemplate;
        created.layer = parent->layer;
        parent->children.push_back(std::move(object));
    } else {
        roots.push_back(std::move(object));
    }
    // No activation is needed for an object without components; Attach runs the steps for those
    // added later.
    orderDirty = true;
    return created;
}

// Templates have a list of their own that walks over the roots do not enter, so they are neither
// ticked nor counted nor found by Find; FindTemplate and "@" paths reach them.
Object& Scene::CreateTemplate(std::string name) {
    auto object = std::make_unique<Object>(*this, std::move(name));
    object->isTemplate = true;
    Object& created = *object;
    templates.push_back(std::move(object));
    return created;
}

// Copies the subtree and records each original with its copy in the mapping. The template, destroy
// and survive flags are not copied, so a template yields ordinary objects. The copy's top has no
// parent yet; the caller links it, and also redirects references through the mapping.
std::unique_ptr<Object> Scene::CloneTree(const Object& original,
                                         std::map<const Handled*, Handled*>& mapping) {
    auto copy = std::make_unique<Object>(*this, original.name);
    copy->tag = original.tag;
    copy->layer = original.layer;
    copy->activeSelf = original.activeSelf;
    copy->transform.SetLocalPosition(original.transform.LocalPosition());
    copy->transform.SetLocalRotation(original.transform.LocalRotation());
    copy->transform.SetLocalScale(original.transform.LocalScale());
    mapping[&original] = copy.get();
    for (const auto& component : original.components) {
        std::unique_ptr<Component> clone = ComponentRegistry::Get().Clone(*component);
        clone->owner = copy.get();
        mapping[component.get()] = clone.get();
        copy->components.push_back(std::move(clone));
    }
    for (const auto& child : original.children) {
        std::unique_ptr<Object> childCopy = CloneTree(*child, mapping);
        childCopy->parent = copy.get();
        copy->children.push_back(std::move(childCopy));
    }
    return copy;
}

Object& Scene::Instantiate(const Object& original, Object* parent) {
    std::map<const Handled*, Handled*> mapping;
    std::unique_ptr<Object> copy = CloneTree(original, mapping);
    // Redirecting waits until the whole tree is copied, since a component may refer to an object
    // that is cloned after it.
    RemapVisitor remap(mapping);
    for (const auto& [from, to] : mapping) {
        // The mapping holds both objects and components, and only components have fields to visit.
        if (auto* component = dynamic_cast<Component*>(to)) {
            component->Fields(remap);
        }
    }
    Object& created = *copy;
    created.parent = parent;
    (parent ? parent->children : roots).push_back(std::move(copy));
    orderDirty = true;
    // During loading the steps are held back; AwakeAll can deliver them later for all active roots
    // at once.
    if (!loading && created.ActiveInHierarchy()) {
        OnActivated(created);
    }
    return created;
}

Object& Scene::Instantiate(const Object& original, const Vector3& position, const Quaternion& rotation,
                           Object* parent) {
    // Placed before its creation steps run, so they see the copy where it stands.
    const bool wasLoading = loading;
    // Borrows the loading flag to keep the inner call from activating the copy at its old place.
    loading = true;
    Object& created = Instantiate(original, parent);
    // Restores the earlier value instead of plain false, so a call made during a real load leaves
    // the scene loading.
    loading = wasLoading;
    created.transform.SetPosition(position);
    created.transform.SetRotation(rotation);
    if (!loading && created.ActiveInHierarchy()) {
        OnActivated(created);
    }
    return created;
}

void Scene::Destroy(Object& object, double delay) {
    if (object.isTemplate) {
        return;
    }
    if (delay > 0.0) {
        // The delayed call carries the id and not a pointer: if the object is freed before the
        // delay ends, the id no longer resolves and nothing happens.
        engine.GetScheduler().DestroyLater(object.Id(), delay, engine.GetTime(), [this](HandleId id) {
            if (auto* o = dynamic_cast<Object*>(Handled::Resolve(id))) {
                Destroy(*o);
            }
        });
        return;
    }
    // The mark keeps an object from being queued twice. Freeing waits for FlushDestroyed, so
    // pointers to the object stay usable until then.
    if (!object.markedForDestroy) {
        object.markedForDestroy = true;
        pendingDestroy.push_back(object.Id());
    }
}

void Scene::DontDestroyOnLoad(Object& object) {
    // Clear looks at the mark on roots alone, so marking a child keeps its whole tree.
    object.Root().survivesLoad = true;
}

// --- look-ups -----------------------------------------------------------------------------------

namespace {
// Depth-first, parent before children; stops as soon as `visit` returns true.
template <class Visit> bool Walk(Object& o, Visit& visit) {
    if (visit(o)) {
        return true;
    }
    for (const auto& child : o.Children()) {
        if (Walk(*child, visit)) {
            return true;
        }
    }
    return false;
}

template <class Visit> void WalkAll(const std::vector<std::unique_ptr<Object>>& roots, Visit visit) {
    for (const auto& root : roots) {
        if (Walk(*root, visit)) {
            return;
        }
    }
}

// Depth-first over active objects only: an inactive object hides its whole subtree.
template <class Visit> bool WalkActive(Object& o, Visit& visit) {
    // Testing the object's own flag is enough, because the walk starts at a root and never goes
    // below an inactive object.
    if (!o.ActiveSelf()) {
        return false;
    }
    if (visit(o)) {
        return true;
    }
    for (const auto& child : o.Children()) {
        if (WalkActive(*child, visit)) {
            return true;
        }
    }
    return false;
}

template <class Visit> void WalkAllActive(const std::vector<std::unique_ptr<Object>>& roots, Visit visit) {
    for (const auto& root : roots) {
        if (WalkActive(*root, visit)) {
            return;
        }
    }
}
} // namespace

void Scene::ForEachObject(const std::function<void(Object&)>& visit) const {
    WalkAll(roots, [&visit](Object& o) {
        visit(o);
        return false;
    });
}

Object* Scene::Find(std::string_view name) const {
    Object* found = nullptr;
    WalkAllActive(roots, [&](Object& o) {
        // Overwritten at each visit; the walk stops at the first match, so what remains is that
        // match, or nullptr when there is none.
        found = o.name == name ? &o : nullptr;
        return found != nullptr;
    });
    return found;
}

Object* Scene::FindWithTag(std::string_view tag) const {
    Object* found = nullptr;
    WalkAllActive(roots, [&](Object& o) {
        found = o.tag == tag ? &o : nullptr;
        return found != nullptr;
    });
    return found;
}

std::vector<Object*> Scene::FindObjectsWithTag(std::string_view tag) const {
    std::vector<Object*> found;
    WalkAllActive(roots, [&](Object& o) {
        if (o.tag == tag) {
            found.push_back(&o);
        }
        return false;
    });
    return found;
}

Object* Scene::FindByPath(std::string_view path) const {
    // The shortest usable path is a marker and one character, such as "/A".
    if (path.size() < 2 || (path[0] != '/' && path[0] != '@')) {
        return nullptr;
    }
    const auto& tops = path[0] == '@' ? templates : roots;
    path.remove_prefix(1);
    const std::size_t slash = path.find('/');
    // "/GameManager/PlayerSpawn" gives the top "GameManager" and leaves "PlayerSpawn" for
    // FindDescendant. Without a second slash, substr takes the whole rest as the top.
    const std::string_view top = path.substr(0, slash);
    for (const auto& o : tops) {
        if (o->name == top) {
            // The first top object of that name decides the result, even if the rest of the path
            // is not found below it.
            return slash == std::string_view::npos ? o.get() : o->FindDescendant(path.substr(slash + 1));
        }
    }
    return nullptr;
}

Object* Scene::FindTemplate(std::string_view name) const {
    for (const auto& t : templates) {
        if (t->name == name) {
            return t.get();
        }
    }
    return nullptr;
}

void Scene::SetLayerName(int layer, std::string name) {
    // at() throws std::out_of_range for an index outside the table.
    layerNames.at(layer) = std::move(name);
}

int Scene::NameToLayer(std::string_view name) const {
    for (int i = 0; i < 32; ++i) {
        // Skipping unnamed layers makes a search for an empty name give -1 and not the first free
        // layer.
        if (!layerNames[i].empty() && layerNames[i] == name) {
            return i;
        }
    }
    return -1;
}

std::size_t Scene::ObjectCount() const {
    std::size_t count = 0;
    WalkAll(roots, [&](Object&) {
        ++count;
        return false;
    });
    return count;
}

std::size_t Scene::ComponentCount() const {
    std::size_t count = 0;
    WalkAll(roots, [&](Object& o) {
        count += o.components.size();
        return false;
    });
    return count;
}

// --- lifecycle ----------------------------------------------------------------------------------

void Scene::CollectComponents(Object& object, std::vector<Component*>& out, bool onlyActive) const {
    // Tests this object's own flag but not its ancestors', so a caller that wants active
    // components must start from an object whose ancestors are active. Own components come before
    // those of children, which also sets the order of ticks.
    if (onlyActive && !object.activeSelf) {
        return;
    }
    for (const auto& c : object.components) {
        out.push_back(c.get());
    }
    for (const auto& child : object.children) {
        CollectComponents(*child, out, onlyActive);
    }
}

void Scene::Awake(std::vector<Component*>& components) {
    startsPending = true;
    // Creation steps first, then enable steps; each re-checks activity, since a creation step
    // may switch its own object off.
    for (Component* c : components) {
        if (!c->created && c->owner->ActiveInHierarchy()) {
            // Set before the call, because Create may attach a component or toggle its object and
            // so re-enter Awake for the same components; the flag stops a second Create.
            // enableDelivered does the same for OnEnabled.
            c->created = true;
            c->Create();
        }
    }
    for (Component* c : components) {
        if (c->created && !c->enableDelivered && c->enabled && c->owner->ActiveInHierarchy()) {
            c->enableDelivered = true;
            c->OnEnabled();
        }
    }
}

void Scene::AwakeAll() {
    std::vector<Component*> all;
    for (const auto& root : roots) {
        CollectComponents(*root, all, true);
    }
    Awake(all);
}

void Scene::OnActivated(Object& object) {
    std::vector<Component*> subtree;
    CollectComponents(object, subtree, true);
    Awake(subtree);
}

void Scene::OnDeactivated(Object& object) {
    std::vector<Component*> subtree;
    // Inactive objects are collected too: the object is already inactive here, so asking for
    // active ones alone would return nothing.
    CollectComponents(object, subtree, false);
    for (Component* c : subtree) {
        // Only a component that got OnEnabled gets OnDisabled, which keeps the two paired however
        // often activity changes.
        if (c->enableDelivered) {
            c->enableDelivered = false;
            c->OnDisabled();
        }
        // Scheduled work is stopped for each component of the subtree, whether or not it was ever
        // enabled.
        engine.GetScheduler().StopOwnedBy(c->Id());
    }
}

void Scene::OnComponentEnabledChanged(Component& c, bool enabled) {
    startsPending = true;
    // While loading, nothing is delivered; a later Awake reads the enabled field itself.
    if (loading) {
        return;
    }
    // A component not yet created gets no OnEnabled here, since Awake gives it one after Create.
    if (enabled && c.created && !c.enableDelivered && c.owner->ActiveInHierarchy()) {
        c.enableDelivered = true;
        c.OnEnabled();
    } else if (!enabled && c.enableDelivered) {
        c.enableDelivered = false;
        c.OnDisabled();
    }
}

// Rebuilds the flat component list only after the tree changed. Inactive and disabled components
// stay in it, so switching them needs no rebuild. The new version number tells Ticking and
// TypedComponents that their own lists are stale.
void Scene::RebuildOrder() const {
    if (!orderDirty) {
        return;
    }
    order.clear();
    for (const auto& root : roots) {
        CollectComponents(*root, order, false);
    }
    orderDirty = false;
    ++orderVersion;
}

namespace {
unsigned HookOf(Scene::Phase phase) {
    switch (phase) {
    case Scene::Phase::Tick:
        return ComponentRegistry::kTickHook;
    case Scene::Phase::LateTick:
        return ComponentRegistry::kLateTickHook;
    case Scene::Phase::PhysicsTick:
        return ComponentRegistry::kPhysicsTickHook;
    }
    // Reached only by a value outside the enum; it answers with all the hooks.
    return ComponentRegistry::kAllPhaseHooks;
}
} // namespace

const std::vector<Component*>& Scene::Ticking(Phase phase) {
    RebuildOrder();
    // A start also forces a rebuild, because components not yet started are left out of these
    // lists although the order itself has not changed.
    if (tickingVersion != orderVersion || startsSinceTicking) {
        for (auto& list : ticking) {
            list.clear();
        }
        for (Component* c : order) {
            if (!c->started) {
                continue;
            }
            if (!c->phaseHooksKnown) {
                // The registry is asked once per component and the answer is kept. A type it does
                // not know counts as having all the hooks, so none of its ticks are lost.
                const ComponentRegistry::Entry* entry =
                    ComponentRegistry::Get().Find(std::type_index(typeid(*c)));
                c->phaseHooks = entry ? entry->phaseHooks : ComponentRegistry::kAllPhaseHooks;
                c->phaseHooksKnown = true;
            }
            for (const Phase p : {Phase::Tick, Phase::LateTick, Phase::PhysicsTick}) {
                if (c->phaseHooks & HookOf(p)) {
                    ticking[std::size_t(p)].push_back(c);
                }
            }
        }
        tickingVersion = orderVersion;
        startsSinceTicking = false;
    }
    return ticking[std::size_t(phase)];
}

void Scene::RunPendingStarts() {
    // Only a creation, an enabling or an activation can make a component ready to start.
    if (!startsPending) {
        return;
    }
    // Cleared before the loop, so a Start that creates or enables something raises it again and
    // the next call picks that up.
    startsPending = false;
    RebuildOrder();
    // Iterates a copy, since a Start that adds objects can lead to a rebuild that clears the
    // order. The pointers stay valid because Destroy only queues; FlushDestroyed and Clear must
    // not run from inside these hooks.
    const std::vector<Component*> snapshot = order;
    for (Component* c : snapshot) {
        // A component that is disabled now stays unstarted; enabling it later raises startsPending
        // again.
        if (c->created && !c->started && c->IsActiveAndEnabled()) {
            c->started = true;
            startsSinceTicking = true;
            c->Start();
        }
    }
}

void Scene::RunPhase(Phase phase) {
    // A copy: a tick may add objects, which join the order from the next phase on. Only started
    // components tick, none starts during a phase, and a type without the phase's hook has
    // nothing to run, so the list holds just the rest.
    const std::vector<Component*> snapshot = Ticking(phase);
    for (Component* c : snapshot) {
        // Checked again right before each tick, as an earlier component in the same phase may have
        // switched this one off.
        if (!c->IsActiveAndEnabled()) {
            continue;
        }
        switch (phase) {
        case Phase::Tick:
            c->Tick();
            break;
        case Phase::LateTick:
            c->LateTick();
            break;
        case Phase::PhysicsTick:
            c->PhysicsTick();
            break;
        }
    }
}

// --- typed lists --------------------------------------------------------------------------------

namespace {
std::vector<bool (*)(const Component&)>& TypeTests() {
    // A function-local static is built on first use, so a slot can be registered even during
    // static initialisation.
    static std::vector<bool (*)(const Component&)> tests;
    return tests;
}
} // namespace

int Scene::RegisterTypeSlot(TypeTest test) {
    std::vector<TypeTest>& tests = TypeTests();
    if (tests.size() >= 64) {
        std::abort(); // more kinds of typed list than a component's mask holds
    }
    tests.push_back(test);
    // The index returned is both the bit in a component's typeSlots and the position in typed, so
    // tests may only be appended.
    return static_cast<int>(tests.size()) - 1;
}

const std::vector<Component*>& Scene::TypedComponents(int slot) const {
    RebuildOrder();
    const std::vector<TypeTest>& tests = TypeTests();
    // A slot registered after the last build also makes the lists stale, even when the order is
    // unchanged.
    if (typedVersion != orderVersion || typed.size() < tests.size()) {
        typed.assign(tests.size(), {});
        for (Component* c : order) {
            // Runs just the tests this component has not seen: with 5 known and 7 registered,
            // tests 5 and 6. Its type cannot change, so earlier answers hold.
            for (int i = c->typeSlotsKnown; i < static_cast<int>(tests.size()); ++i) {
                if (tests[std::size_t(i)](*c)) {
                    c->typeSlots |= std::uint64_t{1} << i;
                }
            }
            c->typeSlotsKnown = static_cast<int>(tests.size());
            // Visits the set bits from the lowest up, as bits & (bits - 1) clears the lowest one:
            // binary 1010 gives slot 1, then slot 3, then ends.
            for (std::uint64_t bits = c->typeSlots; bits != 0; bits &= bits - 1) {
                typed[std::size_t(std::countr_zero(bits))].push_back(c);
            }
        }
        typedVersion = orderVersion;
    }
    return typed[std::size_t(slot)];
}

void Scene::RunQuitHooks() {
    RebuildOrder();
    // Copied for the same reason as in RunPendingStarts: OnQuit may change the tree.
    const std::vector<Component*> snapshot = order;
    for (Component* c : snapshot) {
        if (c->created && c->IsActiveAndEnabled()) {
            c->OnQuit();
        }
    }
}

// The caller must already have taken the object out of its owning list. The whole subtree gets its
// OnDisabled calls before the first OnDestroyed, and memory goes last, so hooks can still reach
// the other components of the subtree.
void Scene::Free(std::unique_ptr<Object>& object) {
    std::vector<Component*> subtree;
    CollectComponents(*object, subtree, false);
    for (Component* c : subtree) {
        if (c->enableDelivered) {
            c->enableDelivered = false;
            c->OnDisabled();
        }
    }
    for (Component* c : subtree) {
        // A component whose object was never active was never created, so it hears nothing of its
        // end.
        if (c->created) {
            c->OnDestroyed();
        }
        engine.GetScheduler().StopOwnedBy(c->Id());
    }
    object.reset();
}

void Scene::FlushDestroyed() {
    if (pendingDestroy.empty()) {
        return;
    }
    // Destroy hooks may mark more objects; those go in the same flush.
    while (!pendingDestroy.empty()) {
        // Taking the queue away first lets hooks push into a fresh one without disturbing this
        // loop; the outer loop then picks up what they added.
        const std::vector<HandleId> batch = std::exchange(pendingDestroy, {});
        for (const HandleId id : batch) {
            auto* object = dynamic_cast<Object*>(Handled::Resolve(id));
            if (!object) {
                continue; // already freed with an ancestor
            }
            auto& siblings = object->parent ? object->parent->children : roots;
            const auto it = std::find_if(siblings.begin(), siblings.end(),
                                         [object](const auto& p) { return p.get() == object; });
            // Removed from its siblings before any hook runs, so look-ups made in the hooks no
            // longer find it, and changes they make to the list cannot invalidate the iterator.
            std::unique_ptr<Object> owned = std::move(*it);
            siblings.erase(it);
            Free(owned);
        }
    }
    orderDirty = true;
}

void Scene::Clear() {
    std::vector<std::unique_ptr<Object>> kept;
    for (auto& root : roots) {
        if (root && root->survivesLoad) {
            kept.push_back(std::move(root));
        }
    }
    std::vector<std::unique_ptr<Object>> doomed = std::move(roots);
    // The survivors are back in place before anything is freed, so the hooks of doomed objects can
    // still find them.
    roots = std::move(kept);
    for (auto& root : doomed) {
        if (root) {
            Free(root);
        }
    }
    // Templates go without hooks, since their components were never created or enabled.
    templates.clear();
    pendingDestroy.clear();
    orderDirty = true;
}
