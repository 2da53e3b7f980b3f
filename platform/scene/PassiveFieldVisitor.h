// platform/scene/PassiveFieldVisitor.h — a field visitor that passes every field by; visitors that care
// about a few kinds of field override only those.
#pragma once
#include "platform/scene/FieldVisitor.h"

// Gives each kind of field listed here an empty body, so a derived visitor overrides just the
// kinds it handles and the rest pass unchanged. Plain values arrive through the Field overloads,
// references to objects and components through RefField and RefListField. The using line keeps the
// base's other Field overloads visible, which the overrides would otherwise hide.
class PassiveFieldVisitor : public FieldVisitor {
public:
    void Field(const char*, int&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, double&) override {}
    void Field(const char*, bool&) override {}
    void Field(const char*, std::string&) override {}
    void Field(const char*, Vector2&) override {}
    void Field(const char*, Vector3&) override {}
    void Field(const char*, Color&) override {}
    void Field(const char*, Gradient&) override {}
    void Field(const char*, LayerMask&) override {}
    void Field(const char*, std::vector<std::string>&) override {}
    void Field(const char*, std::vector<AnimationState>&) override {}
    void Field(const char*, std::shared_ptr<AudioClip>&) override {}
    void Field(const char*, std::shared_ptr<Mesh>&) override {}
    void Field(const char*, Material&) override {}
    using FieldVisitor::Field;

protected:
    // The slot is const, yet an override can still rewrite the id it leads to.
    void RefField(const char*, const RefSlot&) override {}
    void RefListField(const char*, const RefListSlot&) override {}
};
