// tests/support/Probe.h — a behaviour that writes every hook it receives into a shared trace,
// so tests can read the engine's order of calls.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class Object;

class Probe : public Behaviour {
public:
    std::string label;
    Ref<Object> target; // a reference field for copy tests
    Ref<Probe> peer;

    static std::vector<std::string>& Trace();
    static void Register();
    // the trace entries that start with a prefix ("Tick:")
    static std::vector<std::string> Only(const std::string& hook);

    void Fields(FieldVisitor& v) override;

protected:
    void Create() override { Note("Create"); }
    void Start() override { Note("Start"); }
    void Tick() override { Note("Tick"); }
    void LateTick() override { Note("LateTick"); }
    void PhysicsTick() override { Note("PhysicsTick"); }
    void OnEnabled() override { Note("OnEnabled"); }
    void OnDisabled() override { Note("OnDisabled"); }
    void OnDestroyed() override { Note("OnDestroyed"); }
    void OnQuit() override { Note("OnQuit"); }

private:
    void Note(const std::string& hook) { Trace().push_back(hook + ":" + label); }
};
