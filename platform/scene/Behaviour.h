// platform/scene/Behaviour.h — a game component: routines, delayed calls and time on top of Component.
#pragma once
#include <functional>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h" // the component look-ups are defined there

class Behaviour : public Component {
public:
    // timed routines, owned by this behaviour and ended with it or with its object's deactivation
    void StartCoroutine(Routine routine);

    // Delayed and repeating calls of a registered operation of this behaviour, by name.
    void Invoke(const std::string& operation, float delay);
    void InvokeRepeating(const std::string& operation, float delay, float interval);

    // engine services
    const Time& GetTime() const;
    Random& GetRandom() const;
    Log& GetLog() const;
};
