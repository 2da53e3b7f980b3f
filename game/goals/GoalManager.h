// game/goals/GoalManager.h — the normal goals standing on the current map: placing the first one,
// scoring, counting and replacing each one the ball flies through, and a fresh set on every new
// map.
#pragma once
#include <vector>

#include "game/maps/GoalCountSource.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

class MapManager;
class PlayerScript;
class ScoreManager;

class GoalManager : public Behaviour, public GoalCountSource {
public:
    // set in the scene
    Ref<Object> goalPrefab;   // a template carrying NormalGoal
    Ref<Object> map;          // the first map; every map change replaces it
    Ref<MapManager> mm;       // source of the map changes
    Ref<PlayerScript> player; // scoring only counts while the ball is in play

    OnGoalCountChangeDeligate OnGoalCountChange; // (newGoalCount)

    // observable property: the number of normal goals scored in this game
    int CurrentGoalCount() const { return m_goalCount; }
    void SetCurrentGoalCount(int value);
    OnGoalCountChangeDeligate& GoalCountChanges() override { return OnGoalCountChange; }

    // Places one goal on a free place of the current map, as a child of this object.
    void SpawnGoal();
    // Called by a dying goal: scores it and, for a normal goal, counts and replaces it.
    void GoalDeath(Object& goal);
    // A standing goal chosen uniformly; nullptr when none stands.
    Object* GetRandomGoal();
    // The goals placed and neither scored nor cleared; entries whose objects are gone are dropped.
    const std::vector<Ref<Object>>& GetAllGoals();
    // A free place for a goal on the current map (ends the game when there is none).
    Vector3 GetSpawnPoint();

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;

private:
    void OnMapChangeHandler(Object& newMap);
    void DropGoneGoals();
    void CantPlaceGoal();

    std::vector<Ref<Object>> currentGoals;
    Ref<ScoreManager> sm;
    int m_goalCount = 0;
    int goalsRequired = 1;
};
