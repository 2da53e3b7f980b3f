// game/flow/HintHandler.cpp
#include "game/flow/HintHandler.h"

#include "game/flow/GameManager.h"
#include "game/hazards/HazzardHandler.h"
#include "game/player/PlayerScript.h"
#include "game/stars/BodyManager.h"
#include "platform/engine/Engine.h"
#include "platform/services/SettingsStore.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Text.h"

namespace {
// Walks through the tutorial with messageIndex as its progress. Tick tests the current hint's
// condition and, once it holds, starts a coroutine that pauses the game, shows the text and waits
// for a tap; hintShowing holds Tick back meanwhile. Past the last hint the stored setting is
// cleared, so the next Start finds the tutorial off.
constexpr int kHintCount = 4;
}

void HintHandler::Start() {
    gameManager = GetComponent<GameManager>();
    hazzardHandler = GetComponent<HazzardHandler>();
    hintsEnabled = GetEngine().GetSettings().GetInt("tutorial") != 0;
}

// The cases must stay in step with kHintCount and the order of messages. A missing reference makes
// its condition false, which also holds back every later hint.
bool HintHandler::ConditionHolds(int index) const {
    switch (index) {
    case 0:
        return playerScript && playerScript->isPlaying;
    case 1:
        return bodyManager && bodyManager->GetStarCount() >= 3;
    case 2:
        return bodyManager && bodyManager->GetStarCount() >= 4;
    case 3:
        return hazzardHandler && hazzardHandler->getHazzardCount() > 0;
    default:
        return false;
    }
}

void HintHandler::Tick() {
    if (hintShowing || !hintsEnabled) {
        return;
    }
    // Must come before the condition test: index 4 would get false from the default case, and the
    // tutorial would never be marked as finished.
    if (messageIndex < 0 || messageIndex >= kHintCount) {
        GetEngine().GetSettings().SetInt("tutorial", 0);
        SetEnabled(false);
        return;
    }
    if (!ConditionHolds(messageIndex)) {
        return;
    }
    if (messageIndex >= static_cast<int>(messages.size())) {
        // a content error: say which hint is missing and stop the tutorial for this scene only
        GetLog().Error("HintHandler: no message for hint " + std::to_string(messageIndex));
        SetEnabled(false);
        return;
    }
    // Relies on showHint running at once up to its first wait, where it sets hintShowing and reads
    // messages[messageIndex]; the index may move on only after that.
    StartCoroutine(showHint());
    ++messageIndex;
}

Routine HintHandler::showHint() {
    hintShowing = true;
    if (hintText) {
        hintText->text = messages[messageIndex];
    }
    if (gameManager) {
        gameManager->pause();
    }
    if (hintAnim) {
        hintAnim->Play("ShowHint");
    }
    // Measured in real time because the pause has set the time scale to 0, and a scaled second
    // would never pass.
    const std::int64_t dismissableAt = GetTime().RealTicks() + Time::ToTicks(1.0);
    while (GetTime().RealTicks() < dismissableAt) {
        co_await NextFrame();
    }
    while (!GetEngine().GetInput().PointerDown()) {
        co_await NextFrame();
    }
    // One more frame under the pause, so the press that dismissed the hint is no longer new when
    // play resumes.
    co_await NextFrame();
    hideHint();
}

void HintHandler::hideHint() {
    hintShowing = false;
    if (hintAnim) {
        hintAnim->Play("HideHint");
    }
    if (gameManager) {
        gameManager->unPause();
    }
}

void HintHandler::Fields(FieldVisitor& v) {
    v.Field("bodyManager", bodyManager);
    v.Field("playerScript", playerScript);
    v.Field("hintAnim", hintAnim);
    v.Field("hintText", hintText);
    v.Field("messages", messages);
    v.Field("messageIndex", messageIndex);
    // The visitor gets a copy, so nothing it writes can change whether a hint is showing.
    bool showing = hintShowing; // shown in dumps
    v.Field("hintShowing", showing);
}
