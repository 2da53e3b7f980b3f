// platform/scene/FieldVisitor.h — one list of a component's fields, read by the scene loader, the copy
// made by Instantiate and the state dump.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Gradient.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/ui/AnimationState.h"

class AudioClip;
class Object;
class Mesh;
class Material;

// A reference field seen from outside its type: what it holds and what it accepts.
struct RefSlot {
    HandleId& id;
    bool (*accepts)(Handled*); // the target's type fits the field
    const char* typeName;      // for messages: "Object", "ScoreManager", ...
    bool isObject;             // names an object rather than a component
    bool copied = false;       // the component copies what it names (Instantiate)
};

// A list of references, reached one element at a time.
struct RefListSlot {
    std::function<std::size_t()> size;
    std::function<void(std::size_t)> resize;
    std::function<HandleId&(std::size_t)> at;
    bool (*accepts)(Handled*);
    const char* typeName;
    bool isObject;
    bool copied = false;
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    // plain values
    virtual void Field(const char* name, int& value) = 0;
    virtual void Field(const char* name, float& value) = 0;
    // a duration the scene sets, kept in double so that 0.3 lasts 0.3 s of ticks
    virtual void Field(const char* name, double& value) = 0;
    virtual void Field(const char* name, bool& value) = 0;
    virtual void Field(const char* name, std::string& value) = 0;
    virtual void Field(const char* name, Vector2& value) = 0;
    virtual void Field(const char* name, Vector3& value) = 0;
    virtual void Field(const char* name, Color& value) = 0;
    virtual void Field(const char* name, Gradient& value) = 0;
    virtual void Field(const char* name, LayerMask& value) = 0;
    virtual void Field(const char* name, std::vector<std::string>& value) = 0;
    virtual void Field(const char* name, std::vector<AnimationState>& value) = 0;
    // assets, named in the scene file
    virtual void Field(const char* name, std::shared_ptr<AudioClip>& clip) = 0;
    virtual void Field(const char* name, std::shared_ptr<Mesh>& mesh) = 0;
    virtual void Field(const char* name, Material& material) = 0;

    // Values a component allocates or loops by, with the bounds the scene file must keep: a count
    // of at most max (mesh segments, pool sizes), a rate or span from min to max. Only the loader
    // checks them; everyone else sees plain fields.
    virtual void Count(const char* name, int& value, int max) {
        (void)max;
        Field(name, value);
    }
    virtual void Limited(const char* name, float& value, float min, float max) {
        (void)min, (void)max;
        Field(name, value);
    }
    virtual void Limited(const char* name, double& value, double min, double max) {
        (void)min, (void)max;
        Field(name, value);
    }

    // references to objects, components and templates
    template <class T> void Field(const char* name, Ref<T>& ref) {
        HandleId& id = RawId(ref);
        RefField(name, RefSlot{id, &Accepts<T>, TypeLabel<T>(), std::is_same_v<T, Object>});
    }
    template <class T> void Field(const char* name, std::vector<Ref<T>>& list) {
        RefListField(name,
                     RefListSlot{[&list] { return list.size(); }, [&list](std::size_t n) { list.resize(n); },
                                 [&list](std::size_t i) -> HandleId& { return RawId(list[i]); }, &Accepts<T>,
                                 TypeLabel<T>(), std::is_same_v<T, Object>});
    }

    // References to what the component copies: the loader refuses one whose copy would contain
    // or copy itself.
    template <class T> void Copied(const char* name, Ref<T>& ref) {
        HandleId& id = RawId(ref);
        RefField(name, RefSlot{id, &Accepts<T>, TypeLabel<T>(), std::is_same_v<T, Object>, true});
    }
    template <class T> void Copied(const char* name, std::vector<Ref<T>>& list) {
        RefListField(name,
                     RefListSlot{[&list] { return list.size(); }, [&list](std::size_t n) { list.resize(n); },
                                 [&list](std::size_t i) -> HandleId& { return RawId(list[i]); }, &Accepts<T>,
                                 TypeLabel<T>(), std::is_same_v<T, Object>, true});
    }

protected:
    virtual void RefField(const char* name, const RefSlot& slot) = 0;
    virtual void RefListField(const char* name, const RefListSlot& slot) = 0;

private:
    template <class T> static HandleId& RawId(Ref<T>& ref) {
        static_assert(sizeof(Ref<T>) == sizeof(HandleId));
        return *reinterpret_cast<HandleId*>(&ref);
    }
    template <class T> static bool Accepts(Handled* h) { return dynamic_cast<T*>(h) != nullptr; }
    template <class T> static const char* TypeLabel();
};

// Names for messages; the registry gives component names, this covers the rest.
const char* ComponentTypeLabel(const std::type_info& type);

template <class T> const char* FieldVisitor::TypeLabel() {
    return ComponentTypeLabel(typeid(T));
}
