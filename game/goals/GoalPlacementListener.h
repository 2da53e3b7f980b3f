// game/goals/GoalPlacementListener.h — what the goals tell the game around them: no free place is
// left for a goal. The game manager hears it on the object named "GameManager".
#pragma once

class GoalPlacementListener {
public:
    virtual void CantPlaceGoal() = 0;

protected:
    ~GoalPlacementListener() = default;
};
