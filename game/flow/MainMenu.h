// game/flow/MainMenu.h — two operations for menu controls.
#pragma once
#include "platform/scene/Behaviour.h"

class MainMenu : public Behaviour {
public:
    void PlayGame();
    void QuitGame();
};
