// platform/ui/EventTrigger.cpp
#include "platform/ui/EventTrigger.h"

#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

// Matching entries run in list order, so two "PointerClick" entries both fire.
void EventTrigger::PointerClick() {
    for (const Entry& e : entries) {
        if (e.eventType == "PointerClick") {
            e.callback.Invoke(GetScene());
        }
    }
}

// Loading, copying and saving share this path: entries become strings, the visitor may replace
// them, and only a difference triggers a rebuild.
void EventTrigger::Fields(FieldVisitor& v) {
    // Each entry is written "Type" or "Type:target;target" in the scene file.
    std::vector<std::string> written;
    for (const Entry& e : entries) {
        std::string line = e.eventType;
        for (std::size_t i = 0; i < e.callback.targets.size(); ++i) {
            // Targets a and b give "PointerClick:a;b".
            line += (i == 0 ? ":" : ";") + e.callback.targets[i];
        }
        written.push_back(line);
    }
    const std::vector<std::string> before = written;
    v.Field("entries", written);
    if (written == before) {
        return; // read or copied, not changed: keep the listeners code added
    }
    entries.clear();
    for (const std::string& line : written) {
        Entry e;
        const std::size_t colon = line.find(':');
        // Without a colon, substr takes the whole line and the loop below is skipped.
        e.eventType = line.substr(0, colon);
        for (std::size_t at = colon; at != std::string::npos && at + 1 < line.size();) {
            const std::size_t next = line.find(';', at + 1);
            // For "T:a;b", at is 1 and next is 3, so the length 3 - 1 - 1 yields "a"; the second
            // pass takes the rest, "b".
            e.callback.targets.push_back(
                line.substr(at + 1, next == std::string::npos ? next : next - at - 1));
            at = next;
        }
        entries.push_back(std::move(e));
    }
}
