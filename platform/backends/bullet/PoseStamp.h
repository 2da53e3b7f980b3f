// platform/backends/bullet/PoseStamp.h — what a transform chain looked like when it was last synced.
#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "platform/scene/Object.h"

// The change counts of an object and of its ancestors up to (not including) `top`. Counts only
// grow and re-parenting counts as a change of the re-parented object, so a stamp that still
// matches means that nobody moved, turned, scaled or re-parented anything on the chain.
//
// Every sync reads the stamp of every body, so the counts of the usual short chain are kept in
// the stamp itself rather than behind a pointer of their own.
class PoseStamp {
public:
    bool Matches(const Object& object, const Object* top = nullptr) const {
        std::size_t i = 0;
        for (const Object* o = &object; o != top && o; o = o->Parent(), ++i) {
            if (i >= size || Count(i) != o->GetTransform().ChangeCount()) {
                return false;
            }
        }
        return i == size && i > 0;
    }

    void Record(const Object& object, const Object* top = nullptr) {
        Invalidate();
        for (const Object* o = &object; o != top && o; o = o->Parent()) {
            Push(o->GetTransform().ChangeCount());
        }
    }

    // After the object alone changed (its body was written back), with the chain as recorded.
    void RecordOwn(const Object& object) {
        if (size == 0) {
            Record(object);
        } else {
            near[0] = object.GetTransform().ChangeCount();
        }
    }

    void Invalidate() {
        size = 0;
        far.clear();
    }

private:
    static constexpr std::size_t kNear = 6; // a debris cube's chain is three long

    unsigned long long Count(std::size_t i) const { return i < kNear ? near[i] : far[i - kNear]; }
    void Push(unsigned long long count) {
        if (size < kNear) {
            near[size] = count;
        } else {
            far.push_back(count);
        }
        ++size;
    }

    std::array<unsigned long long, kNear> near{};
    std::vector<unsigned long long> far; // the rest of a longer chain
    std::size_t size = 0;
};
