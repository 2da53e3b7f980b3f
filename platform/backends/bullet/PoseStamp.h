// platform/backends/bullet/PoseStamp.h — what a transform chain looked like when it was last synced.
#pragma once
#include <vector>

#include "platform/scene/Object.h"

// The change counts of an object and of its ancestors up to (not including) `top`. Counts only
// grow and re-parenting counts as a change of the re-parented object, so a stamp that still
// matches means that nobody moved, turned, scaled or re-parented anything on the chain.
class PoseStamp {
public:
    bool Matches(const Object& object, const Object* top = nullptr) const {
        std::size_t i = 0;
        for (const Object* o = &object; o != top && o; o = o->Parent(), ++i) {
            if (i >= counts.size() || counts[i] != o->GetTransform().ChangeCount()) {
                return false;
            }
        }
        return i == counts.size() && i > 0;
    }

    void Record(const Object& object, const Object* top = nullptr) {
        counts.clear();
        for (const Object* o = &object; o != top && o; o = o->Parent()) {
            counts.push_back(o->GetTransform().ChangeCount());
        }
    }

    // After the object alone changed (its body was written back), with the chain as recorded.
    void RecordOwn(const Object& object) {
        if (counts.empty()) {
            Record(object);
        } else {
            counts[0] = object.GetTransform().ChangeCount();
        }
    }

    void Invalidate() { counts.clear(); }

private:
    std::vector<unsigned long long> counts;
};
