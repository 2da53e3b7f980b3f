// platform/scene/ComponentRegistry.cpp
#include "platform/scene/ComponentRegistry.h"

#include "platform/scene/Object.h"

#include <stdexcept>

// Holds one process-wide table of component types, looked up by name or by C++ type. Entries are
// owned by the name map, while the type map points into them. Look-ups from a component use its
// dynamic type, so a base reference still finds the concrete type's name, actions and copier.
ComponentRegistry& ComponentRegistry::Get() {
    static ComponentRegistry registry;
    return registry;
}

ComponentRegistry::Entry& ComponentRegistry::AddEntry(std::string name, std::type_index type) {
    if (auto it = byType.find(type); it != byType.end()) {
        return *it->second; // registering twice (tests, several engines) keeps the first
    }
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entry->type = type;
    // The entry lives on the heap, so this reference and the type map's pointer stay good when the
    // name map takes ownership or grows.
    Entry& ref = *entry;
    byType[type] = &ref;
    byName[std::move(name)] = std::move(entry);
    return ref;
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) const {
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second.get();
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::type_index type) const {
    const auto it = byType.find(type);
    return it == byType.end() ? nullptr : it->second;
}

const std::string& ComponentRegistry::NameOf(const Component& component) const {
    // Static because the function returns a reference that must outlive the call.
    static const std::string unknown = "Component";
    const Entry* e = Find(typeid(component));
    return e ? e->name : unknown;
}

const ComponentRegistry::Action* ComponentRegistry::FindAction(const Component& component,
                                                               std::string_view operation) const {
    // Goes from the concrete type up through its registered bases, so a derived type's action
    // hides a base's action of the same name.
    for (const Entry* e = Find(typeid(component)); e; e = e->base) {
        for (const Action& a : e->actions) {
            if (a.name == operation) {
                return &a;
            }
        }
    }
    return nullptr;
}

std::unique_ptr<Component> ComponentRegistry::Clone(const Component& component) const {
    const Entry* e = Find(typeid(component));
    if (!e) {
        // Only the entry knows which concrete type to construct, so there is no generic copy to
        // fall back on.
        throw std::logic_error("component type not registered: " + std::string(typeid(component).name()));
    }
    return e->clone(component);
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    // The map is ordered, so the names come out sorted.
    for (const auto& [name, entry] : byName) {
        names.push_back(name);
    }
    return names;
}

const char* ComponentTypeLabel(const std::type_info& type) {
    const ComponentRegistry::Entry* e = ComponentRegistry::Get().Find(std::type_index(type));
    if (e) {
        // The pointer refers to the entry's own string and lasts as long as that entry keeps its
        // name.
        return e->name.c_str();
    }
    return type == typeid(Object) ? "Object" : "Component";
}
