// platform/ui/Animator.h — a UI animation controller: named states, bool parameters and triggers
// that blend its object's rectangles (and those below it) between poses.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/AnimationState.h"

class Animator : public Component {
public:
    std::vector<AnimationState> states;
    std::string defaultState;

    // Switches at once to the named state (the blend towards its pose starts now).
    void Play(const std::string& state);
    void SetBool(const std::string& parameter, bool value);
    void SetTrigger(const std::string& trigger);
    const std::string& CurrentState() const { return current; }
    // How often each trigger fired, for tests and dumps.
    int TriggerCount(const std::string& trigger) const;

    // Moves the blend on; the UI system calls it every frame with the real time that passed.
    void Advance(std::int64_t realDeltaTicks);
    // Still blending towards a pose other than the one it left: what it moves is not in place.
    bool InMotion() const;
    Vector2 CurrentOffset() const;
    float CurrentAlpha() const;
    float CurrentScale() const;

    void Fields(FieldVisitor& v) override;

protected:
    void Create() override;

private:
    const AnimationState* FindState(const std::string& name) const;
    void Enter(const AnimationState& state);

    std::string current;
    std::map<std::string, bool> bools;
    std::map<std::string, int> triggers;
    Vector2 fromOffset, toOffset;
    float fromAlpha = 1.0f, toAlpha = 1.0f;
    float fromScale = 1.0f, toScale = 1.0f;
    float blend = 1.0f;            // 0 at the start of a blend, 1 when done
    std::int64_t blendTicks = 0;   // the blend's length, whole ticks at or past its duration
    std::int64_t blendElapsed = 0; // real ticks since it began
};
