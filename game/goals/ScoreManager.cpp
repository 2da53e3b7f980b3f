// game/goals/ScoreManager.cpp
#include "game/goals/ScoreManager.h"

#include <algorithm>

#include "game/flow/Parameters.h"
#include "game/goals/MultiplierGoal.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Text.h"

// Holds the points and the multiplier and passes changes on as events and label text. HitGoal adds
// to the points, TriggeredStar and RemoveStar move the multiplier by one, and ResetMultiplier
// returns it to the start value. The setters only store and raise; the label updates are separate
// calls made after them. Start normally raises a multiplier event, since that field begins at 0
// and the start value is 1, but none for the points, which already begin at 0.
void ScoreManager::Start() {
    SetCurrentPoints(Parameters::startPoints);
    SetCurrentMultiplier(Parameters::startMultiplier);
    if (pointText) {
        anim = pointText->GetComponent<Animator>();
    }
}

void ScoreManager::SetCurrentPoints(int value) {
    if (value == m_currentPoints) {
        return;
    }
    m_currentPoints = value;
    OnScoreChange.Raise(value);
}

void ScoreManager::SetCurrentMultiplier(int value) {
    if (value == m_currentMultiplier) {
        return;
    }
    m_currentMultiplier = value;
    OnMultiplierChange.Raise(value);
}

void ScoreManager::HitGoal(Object& goal) {
    const Ref<Object> scored(goal); // a score handler may place a hazard; the goal stays until the frame ends
    // Fixed before the score event, so the floating text shows what was really added even if a
    // handler changes the multiplier. A multiplier of 4 with a goal value of 1 gains 4.
    const int gained = CurrentMultiplier() * Parameters::goalValue;
    if (gained != 0) {
        SetCurrentPoints(CurrentPoints() + gained);
    }
    UpdatePointText();
    const std::string text = goal.GetComponent<MultiplierGoal>() ? "x2" : std::to_string(gained);
    if (scored) {
        ShowFloatingText(goal, text);
    }
}

void ScoreManager::DoubleMutliplier() {
    if (CurrentMultiplier() != 0) {
        SetCurrentMultiplier(CurrentMultiplier() * 2);
    }
    UpdateMultiplierText();
}

void ScoreManager::TriggeredStar(Object& star) {
    const Ref<Object> ref(star);
    // A star already listed adds nothing until ResetMultiplier clears the list.
    if (std::find(triggeredStars.begin(), triggeredStars.end(), ref) != triggeredStars.end()) {
        return;
    }
    triggeredStars.push_back(ref);
    SetCurrentMultiplier(CurrentMultiplier() + 1);
    UpdateMultiplierText();
}

void ScoreManager::RemoveStar(Object&) {
    // Keeps this path from taking the multiplier below 1: 2 drops to 1, and 1 stays.
    if (CurrentMultiplier() < 2) {
        return;
    }
    SetCurrentMultiplier(CurrentMultiplier() - 1);
    UpdateMultiplierText();
}

void ScoreManager::PlayerLeftGravity() {
    ResetMultiplier();
}

void ScoreManager::HitStar() {
    ResetMultiplier();
}

void ScoreManager::ResetMultiplier() {
    // Emptying the list lets stars that have already counted raise the multiplier again after the
    // reset.
    triggeredStars.clear();
    SetCurrentMultiplier(Parameters::startMultiplier);
    UpdateMultiplierText();
}

void ScoreManager::UpdatePointText() {
    if (anim) {
        anim->SetTrigger("updateScore");
    }
    if (pointText) {
        pointText->text = std::to_string(CurrentPoints());
    }
}

void ScoreManager::UpdateMultiplierText() {
    if (multiplierText) {
        multiplierText->text = "x" + std::to_string(CurrentMultiplier());
    }
}

void ScoreManager::ShowFloatingText(Object& goal, const std::string& text) {
    if (!goalScoreText) {
        return;
    }
    const Transform& at = goal.GetTransform();
    Object& floating = GetScene().Instantiate(*goalScoreText, at.Position(), at.Rotation(), &goal);
    if (TextMesh* mesh = floating.GetComponentInChildren<TextMesh>(true)) {
        mesh->text = text;
    }
    // Replaces the goal's rotation given at creation, so the text starts at the same angle however
    // far the goal has spun.
    floating.GetTransform().SetRotation(Quaternion::Euler(90.0f, -40.0f, 0.0f));
}

void ScoreManager::Fields(FieldVisitor& v) {
    v.Field("pointText", pointText);
    v.Field("multiplierText", multiplierText);
    v.Copied("goalScoreText", goalScoreText);
    // Local copies are visited, so a visitor cannot change the stored values without their events.
    int points = m_currentPoints; // shown in dumps
    int multiplier = m_currentMultiplier;
    v.Field("m_currentPoints", points);
    v.Field("m_currentMultiplier", multiplier);
}
