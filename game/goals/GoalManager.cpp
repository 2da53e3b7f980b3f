// game/goals/GoalManager.cpp
#include "game/goals/GoalManager.h"

#include <algorithm>

#include "game/goals/GoalPlacementListener.h"
#include "game/goals/NormalGoal.h"
#include "game/goals/ScoreManager.h"
#include "game/goals/SpawnPointSearch.h"
#include "game/maps/MapManager.h"
#include "game/player/PlayerScript.h"
#include "platform/engine/Engine.h"

// Keeps currentGoals in step with the goals on the map. A dying goal calls GoalDeath, which scores
// it through sm, raises the count, drops its entry and spawns a replacement. A map change arrives
// through the event of mm, clears the old set and spawns a larger one. Start empties the list, so
// a goal spawned earlier would stand without being tracked.
void GoalManager::Start() {
    sm = GetComponent<ScoreManager>();
    if (mm) {
        mm->OnMapChange.Subscribe(*this, [this](Object& newMap) { OnMapChangeHandler(newMap); });
    }
    currentGoals.clear();
}

void GoalManager::SetCurrentGoalCount(int value) {
    if (value == m_goalCount) {
        return;
    }
    // Stored before the event is raised, so a handler that reads CurrentGoalCount sees the new
    // number.
    m_goalCount = value;
    OnGoalCountChange.Raise(value);
}

void GoalManager::SpawnGoal() {
    if (!goalPrefab) {
        return;
    }
    const Vector3 p = GetSpawnPoint();
    Object& goal = GetScene().Instantiate(*goalPrefab, p, Quaternion::Identity(), &GetObject());
    currentGoals.emplace_back(goal);
}

void GoalManager::GoalDeath(Object& goal) {
    // Outside play nothing is scored or replaced, although Goal::GoalDeath still removes the
    // object afterwards.
    if (!player || !player->isPlaying) {
        return;
    }
    // Score handlers run inside HitGoal, so the goal is held through a Ref that can be tested
    // again afterwards.
    const Ref<Object> scored(goal);
    if (sm) {
        sm->HitGoal(goal);
    }
    if (!scored || !scored->GetComponent<NormalGoal>()) {
        return;
    }
    // The count is announced before the replacement is searched for, so a teleport placed now
    // already keeps the new goal off its ground.
    SetCurrentGoalCount(CurrentGoalCount() + 1);
    // Erasing by value does no harm if a count handler has already cleared the list.
    std::erase(currentGoals, scored);
    SpawnGoal();
}

void GoalManager::OnMapChangeHandler(Object& newMap) {
    // Set before any spawning, because GetSpawnPoint searches whatever map is stored here.
    map = newMap;
    // The field begins at 1, so the first map change asks for 2 goals and the next for 3.
    goalsRequired += 1;
    for (const Ref<Object>& goal : currentGoals) {
        if (goal) {
            GetScene().Destroy(*goal);
        }
    }
    currentGoals.clear();
    for (int i = 0; i < goalsRequired; ++i) {
        SpawnGoal();
    }
}

Object* GoalManager::GetRandomGoal() {
    DropGoneGoals();
    if (currentGoals.empty()) {
        return nullptr;
    }
    // The upper bound is exclusive: with 3 goals the index is 0, 1 or 2.
    const int index = GetRandom().Range(0, static_cast<int>(currentGoals.size()));
    return currentGoals[static_cast<std::size_t>(index)].Get();
}

const std::vector<Ref<Object>>& GoalManager::GetAllGoals() {
    DropGoneGoals();
    // This is the live list, not a copy, so a spawn, a scored goal or a map change must not happen
    // while a caller loops over it.
    return currentGoals;
}

void GoalManager::DropGoneGoals() {
    // A goal that died while the ball was not in play stays listed until its object goes.
    std::erase_if(currentGoals, [](const Ref<Object>& goal) { return !goal || goal->IsMarkedForDestroy(); });
}

Vector3 GoalManager::GetSpawnPoint() {
    if (!map || !goalPrefab) {
        return GetTransform().Position();
    }
    return SpawnPointSearch(*map, *goalPrefab, [this] { CantPlaceGoal(); }).Find();
}

// The listener is looked up at the moment of failure; without that object or component the report
// is dropped.
void GoalManager::CantPlaceGoal() {
    if (Object* root = GetScene().Find("GameManager")) {
        if (auto* game = root->GetComponent<GoalPlacementListener>()) {
            game->CantPlaceGoal();
        }
    }
}

void GoalManager::Fields(FieldVisitor& v) {
    v.Copied("goalPrefab", goalPrefab);
    v.Field("map", map);
    v.Field("mm", mm);
    v.Field("player", player);
    v.Field("currentGoals", currentGoals);
    // A local copy is visited, so a visitor cannot change the stored count without its event.
    int goalCount = m_goalCount; // shown in dumps
    v.Field("m_goalCount", goalCount);
    v.Field("goalsRequired", goalsRequired);
}
