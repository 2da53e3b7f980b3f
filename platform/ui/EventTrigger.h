// platform/ui/EventTrigger.h — pointer-event entries, each with its own callback.
#pragma once
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/UIEvent.h"

class EventTrigger : public Component {
public:
    struct Entry {
        std::string eventType; // "PointerClick", "PointerDown", ...
        UIEvent callback;
    };
    std::vector<Entry> entries;

    void PointerClick();
    void Fields(FieldVisitor& v) override;
};
