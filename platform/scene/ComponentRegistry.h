// platform/scene/ComponentRegistry.h — every component type by its scene-file name: how to make one,
// how to copy one, and the operations that controls and delayed calls may name.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/scene/Component.h"

// What a bound control passes: nothing, a slider's float, a toggle's bool or an int.
using ActionArgument = std::variant<std::monostate, float, bool, int>;

class ComponentRegistry {
public:
    struct Action {
        std::string name;
        std::function<void(Component&, const ActionArgument&)> run;
    };
    struct Entry {
        std::string name;
        std::type_index type = typeid(void);
        std::function<std::unique_ptr<Component>()> make;
        std::function<std::unique_ptr<Component>(const Component&)> clone;
        std::vector<Action> actions;
        const Entry* base = nullptr; // actions are inherited from a registered base
        // which per-frame hooks the type overrides (kTickHook, ...): the scene calls no others
        unsigned phaseHooks = kAllPhaseHooks;
    };
    static constexpr unsigned kTickHook = 1, kLateTickHook = 2, kPhysicsTickHook = 4;
    static constexpr unsigned kAllPhaseHooks = kTickHook | kLateTickHook | kPhysicsTickHook;

    // Adds operations to a registered type.
    class Builder {
    public:
        explicit Builder(Entry& e) : entry(e) {}
        template <class T> Builder& Action(std::string name, void (T::*op)()) {
            entry.actions.push_back(
                {std::move(name), [op](Component& c, const ActionArgument&) { (static_cast<T&>(c).*op)(); }});
            return *this;
        }
        template <class T, class A> Builder& Action(std::string name, void (T::*op)(A)) {
            entry.actions.push_back({std::move(name), [op](Component& c, const ActionArgument& arg) {
                                         (static_cast<T&>(c).*op)(ArgumentAs<A>(arg));
                                     }});
            return *this;
        }

    private:
        Entry& entry;
    };

    static ComponentRegistry& Get();

    template <class T> Builder Add(std::string name) {
        Entry& e = AddEntry(std::move(name), typeid(T));
        e.make = [] { return std::make_unique<T>(); };
        e.clone = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
        e.phaseHooks = PhaseHooksOf<T>();
        return Builder(e);
    }
    // Lets a derived type inherit the operations of a registered base ("GoalDeath" on goals).
    template <class Derived, class Base> void Inherit() {
        byType.at(typeid(Derived))->base = Find(typeid(Base));
    }

    const Entry* Find(std::string_view name) const;
    const Entry* Find(std::type_index type) const;
    const std::string& NameOf(const Component& component) const;
    const Action* FindAction(const Component& component, std::string_view operation) const;
    std::unique_ptr<Component> Clone(const Component& component) const;
    std::vector<std::string> Names() const;

private:
    Entry& AddEntry(std::string name, std::type_index type);
    // A hook counts as overridden unless T's name for it is still Component's own (an override
    // anywhere between, public or not, counts).
    template <class T> static constexpr unsigned PhaseHooksOf() {
        using Hook = void (Component::*)();
        unsigned hooks = kAllPhaseHooks;
        if constexpr (requires { requires std::is_same_v<decltype(&T::Tick), Hook>; }) {
            hooks &= ~kTickHook;
        }
        if constexpr (requires { requires std::is_same_v<decltype(&T::LateTick), Hook>; }) {
            hooks &= ~kLateTickHook;
        }
        if constexpr (requires { requires std::is_same_v<decltype(&T::PhysicsTick), Hook>; }) {
            hooks &= ~kPhysicsTickHook;
        }
        return hooks;
    }
    template <class A> static A ArgumentAs(const ActionArgument& arg) {
        if (const float* f = std::get_if<float>(&arg)) {
            return static_cast<A>(*f);
        }
        if (const bool* b = std::get_if<bool>(&arg)) {
            return static_cast<A>(*b);
        }
        if (const int* i = std::get_if<int>(&arg)) {
            return static_cast<A>(*i);
        }
        return A{};
    }

    std::map<std::string, std::unique_ptr<Entry>, std::less<>> byName;
    std::map<std::type_index, Entry*> byType;
};

// Registers the platform's own components (renderers, colliders, UI, audio, ...).
void RegisterPlatformComponents(ComponentRegistry& registry);
