// platform/scene/Behaviour.cpp
#include "platform/scene/Behaviour.h"

#include "platform/engine/Engine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/NamedCall.h"

// Passes routines and named calls to the engine's scheduler, with this behaviour as their owner
// and the current time. The other methods fetch engine services through the owning object's scene,
// so the behaviour must be attached first.
void Behaviour::StartCoroutine(Routine routine) {
    Engine& engine = GetEngine();
    engine.GetScheduler().Start(*this, std::move(routine), engine.GetTime());
}

void Behaviour::Invoke(const std::string& operation, float delay) {
    InvokeRepeating(operation, delay, 0.0f);
}

void Behaviour::InvokeRepeating(const std::string& operation, float delay, float interval) {
    // The name is resolved now, so an unknown one is reported here and nothing is scheduled.
    const ComponentRegistry::Action* action = ComponentRegistry::Get().FindAction(*this, operation);
    if (!action) {
        NamedCall::ReportUnresolved(GetObject().Path(), TypeName(), operation);
        return;
    }
    Engine& engine = GetEngine();
    // The call holds a Ref, not a bare pointer, and does nothing once the Ref no longer resolves.
    const Ref<Behaviour> self(this);
    auto call = [self, run = action->run] {
        if (Behaviour* b = self.Get()) {
            run(*b, ActionArgument{});
        }
    };
    engine.GetScheduler().Invoke(*this, operation, call, delay, interval, engine.GetTime());
}

const Time& Behaviour::GetTime() const {
    return GetEngine().GetTime();
}

Random& Behaviour::GetRandom() const {
    return GetEngine().GetRandom();
}

Log& Behaviour::GetLog() const {
    return GetEngine().GetLog();
}
