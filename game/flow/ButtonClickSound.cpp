// game/flow/ButtonClickSound.cpp
#include "game/flow/ButtonClickSound.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"

namespace {
// A listener that outlives its component does nothing.
std::function<void()> ClickOf(const Ref<ButtonClickSound>& self) {
    // The Ref is captured by value because the listener runs long after this function has
    // returned, when a captured reference would dangle.
    return [self] {
        if (self) {
            self->PlayClickSound();
        }
    };
}
} // namespace

// The two hooks are independent, and a control that lacks a button or a trigger just goes without
// that one.
void ButtonClickSound::Create() {
    HookButton();
    HookPointerClickEntry();
}

void ButtonClickSound::HookButton() {
    if (auto* button = GetComponent<Button>()) {
        button->onClick.AddListener(ClickOf(this));
    }
}

// Hooks the trigger only if it has exactly one PointerClick entry. None is an ordinary case and
// passes silently; several are reported.
void ButtonClickSound::HookPointerClickEntry() {
    auto* trigger = GetComponent<EventTrigger>();
    if (!trigger) {
        return;
    }
    const auto isClick = [](const EventTrigger::Entry& e) { return e.eventType == "PointerClick"; };
    const auto clicks = std::count_if(trigger->entries.begin(), trigger->entries.end(), isClick);
    if (clicks == 0) {
        return;
    }
    if (clicks > 1) {
        // Which of them should click is not ours to guess; the button, if any, still clicks.
        GetLog().Error("ButtonClickSound: " + GetObject().Path() +
                       " has more than one PointerClick entry; its trigger gets no click sound");
        return;
    }
    // Exactly one entry matches by now, so the search can't come back with end() and needs no
    // check.
    std::find_if(trigger->entries.begin(), trigger->entries.end(), isClick)
        ->callback.AddListener(ClickOf(this));
}

void ButtonClickSound::PlayClickSound() {
    // Inside this class AudioSource means the member, which hides the type of the same name.
    if (AudioSource && ClickSound) {
        AudioSource->PlayOneShot(ClickSound);
    }
}

void ButtonClickSound::Fields(FieldVisitor& v) {
    v.Field("AudioSource", AudioSource);
    v.Field("ClickSound", ClickSound);
}
