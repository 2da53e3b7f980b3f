// game/goals/ScoreManager.h — the points and the multiplier of one game, their change events,
// the HUD labels and the floating text at a scored goal.
#pragma once
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class Animator;
class Object;
class Text;

using OnScoreChangeDelegate = Event<int>;
using OnMultiplierChangeDelegate = Event<int>;

class ScoreManager : public Behaviour {
public:
    // set in the scene
    Ref<Text> pointText;
    Ref<Text> multiplierText;
    Ref<Object> goalScoreText; // template with a TextMesh

    OnScoreChangeDelegate OnScoreChange;           // (newScore)
    OnMultiplierChangeDelegate OnMultiplierChange; // (newScore)

    // observable properties: an event only on a real change, after the value is stored
    int CurrentPoints() const { return m_currentPoints; }
    void SetCurrentPoints(int value);
    int CurrentMultiplier() const { return m_currentMultiplier; }
    void SetCurrentMultiplier(int value);

    int GetCurrentScore() const { return CurrentPoints(); }
    void HitGoal(Object& goal);
    void DoubleMutliplier();
    void TriggeredStar(Object& star);
    void RemoveStar(Object& star);
    void PlayerLeftGravity();
    void HitStar();

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;

private:
    void UpdatePointText();
    void UpdateMultiplierText();
    void ShowFloatingText(Object& goal, const std::string& text);
    void ResetMultiplier();

    Ref<Animator> anim;
    int m_currentMultiplier = 0;
    int m_currentPoints = 0;
    std::vector<Ref<Object>> triggeredStars;
};
