// game/stars/HintSwitch.h — the options' hints toggle, as the touch input passes it on to the
// tutorial on its object.
#pragma once

class HintSwitch {
public:
    virtual void enableTutorial() = 0;
    virtual void disableTutorial() = 0;

protected:
    ~HintSwitch() = default;
};
