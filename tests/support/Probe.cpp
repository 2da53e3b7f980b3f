// tests/support/Probe.cpp
#include "support/Probe.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Object.h"

std::vector<std::string>& Probe::Trace() {
    // One list for the whole process, shared by all probes; entries stay until a test clears them.
    static std::vector<std::string> trace;
    return trace;
}

void Probe::Register() {
    ComponentRegistry::Get().Add<Probe>("Probe");
}

std::vector<std::string> Probe::Only(const std::string& hook) {
    std::vector<std::string> picked;
    for (const std::string& entry : Trace()) {
        // Searching from position 0 tests only the start, so "Tick" picks "Tick:a" as "a" but
        // leaves "LateTick:a" out.
        if (entry.rfind(hook + ":", 0) == 0) {
            picked.push_back(entry.substr(hook.size() + 1));
        }
    }
    return picked;
}

void Probe::Fields(FieldVisitor& v) {
    v.Field("label", label);
    v.Field("target", target);
    v.Field("peer", peer);
}
