// platform/ui/Animator.cpp
#include "platform/ui/Animator.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace {
// Blends a rectangle's offset, opacity and scale from one pose to the next. Play, SetBool and
// SetTrigger pick a state and hand it to Enter, which sets both ends of the blend; Advance moves
// it on by real time, and the Current getters work out the pose on demand from the two ends and
// the eased progress. A finished blend may start another through the state's `next`.
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// Ease out: fast start, soft landing.
float Ease(float t) {
    // Half the time covers three quarters of the way: t = 0.5 gives 0.75.
    return 1.0f - (1.0f - t) * (1.0f - t);
}
} // namespace

const AnimationState* Animator::FindState(const std::string& name) const {
    for (const AnimationState& s : states) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

void Animator::Create() {
    // The default pose applies at once, with both ends equal and the blend done; an unknown name
    // leaves the initial values.
    if (const AnimationState* s = FindState(defaultState)) {
        current = s->name;
        fromOffset = toOffset = s->offset;
        fromAlpha = toAlpha = s->alpha;
        fromScale = toScale = s->scale;
        blend = 1.0f;
    }
}

void Animator::Enter(const AnimationState& state) {
    // The pose on screen must be read before the targets and `blend` change, since the getters
    // compute from them. A blend cut short thus continues from where it is, without a jump.
    fromOffset = CurrentOffset();
    fromAlpha = CurrentAlpha();
    fromScale = CurrentScale();
    toOffset = state.offset;
    toAlpha = state.alpha;
    toScale = state.scale;
    current = state.name;
    blendTicks = state.duration > 0.0 ? Time::ToTicks(state.duration) : 0;
    blendElapsed = 0;
    blend = blendTicks > 0 ? 0.0f : 1.0f;
}

void Animator::Play(const std::string& state) {
    if (const AnimationState* s = FindState(state)) {
        Enter(*s);
    } else {
        current = state; // an unknown state still counts as played, with no pose change
    }
}

void Animator::SetBool(const std::string& parameter, bool value) {
    bools[parameter] = value;
    for (const AnimationState& s : states) {
        // The first match in `states` wins. Setting a value it already has enters the state again
        // and restarts the blend.
        if (s.boolName == parameter && s.boolValue == value) {
            Enter(s);
            return;
        }
    }
}

void Animator::SetTrigger(const std::string& trigger) {
    // Counted even when no state answers to the trigger.
    ++triggers[trigger];
    for (const AnimationState& s : states) {
        if (s.trigger == trigger) {
            Enter(s);
            return;
        }
    }
}

int Animator::TriggerCount(const std::string& trigger) const {
    const auto it = triggers.find(trigger);
    return it == triggers.end() ? 0 : it->second;
}

void Animator::Advance(std::int64_t realDeltaTicks) {
    // A finished blend stops here, so `next` is played once, in the call that completes it.
    if (blend >= 1.0f) {
        return;
    }
    blendElapsed += realDeltaTicks;
    // counted in ticks, so the blend ends in the first frame at or past its duration
    blend = blendElapsed >= blendTicks
                ? 1.0f
                : static_cast<float>(static_cast<double>(blendElapsed) / static_cast<double>(blendTicks));
    if (blend >= 1.0f) {
        const AnimationState* s = FindState(current);
        if (s && !s->next.empty()) {
            // Time past the end is not carried over; the next state begins its blend at zero.
            Play(s->next);
        }
    }
}

bool Animator::InMotion() const {
    const bool moves = fromOffset.x != toOffset.x || fromOffset.y != toOffset.y || fromAlpha != toAlpha ||
                       fromScale != toScale;
    // A blend between equal poses is not motion, even while its time runs.
    return blend < 1.0f && moves;
}

Vector2 Animator::CurrentOffset() const {
    const float t = Ease(blend);
    return {Lerp(fromOffset.x, toOffset.x, t), Lerp(fromOffset.y, toOffset.y, t)};
}

float Animator::CurrentAlpha() const {
    return Lerp(fromAlpha, toAlpha, Ease(blend));
}

float Animator::CurrentScale() const {
    return Lerp(fromScale, toScale, Ease(blend));
}

void Animator::Fields(FieldVisitor& v) {
    v.Field("defaultState", defaultState);
    v.Field("states", states);
    // The visitor gets a copy, so writing to the field cannot change the state being played.
    std::string state = current; // shown in dumps
    v.Field("currentState", state);
}
