// game/maps/LevelTP.h — the level teleport: the ball flying in moves the game to the next map;
// stars, dead stars and hazards cannot stand in it.
#pragma once
#include "platform/scene/Behaviour.h"

class LevelTP : public Behaviour {
protected:
    void OnTriggerEntered(Collider& other) override;
};
