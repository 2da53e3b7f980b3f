// game/maps/GoalCountSource.h — where the map manager hears the count of scored goals from (the
// goal manager), so the teleport opens every ten goals.
#pragma once
#include "platform/core/Event.h"

using OnGoalCountChangeDeligate = Event<int>;

class GoalCountSource {
public:
    virtual OnGoalCountChangeDeligate& GoalCountChanges() = 0;

protected:
    ~GoalCountSource() = default;
};
