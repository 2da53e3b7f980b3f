// game/hazards/HazzardPlacementListener.h — what the hazards tell the game around them: no free
// place is left for a hazard. The game manager hears it on the object named "GameManager".
#pragma once

class HazzardPlacementListener {
public:
    virtual void CantPlaceHazzard() = 0;

protected:
    ~HazzardPlacementListener() = default;
};
