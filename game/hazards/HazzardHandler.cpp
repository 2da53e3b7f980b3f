// game/hazards/HazzardHandler.cpp
#include "game/hazards/HazzardHandler.h"

#include "game/flow/Parameters.h"
#include "game/goals/ScoreManager.h"
#include "game/goals/SpawnPointSearch.h"
#include "game/hazards/BaseHazzard.h"
#include "game/hazards/HazzardPlacementListener.h"
#include "game/maps/MapManager.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

void HazzardHandler::Create() {
    // Subscribing at creation, before any start step, means the map manager's first
    // announcement (made at its start) always reaches us, whatever the start order.
    currentHazzards.clear();
    sm = GetComponent<ScoreManager>();
    if (sm) {
        sm->OnScoreChange.Subscribe(*this, [this](int newscore) { ScoreChangeHandler(newscore); });
    }
    const Object* mapManager = GetScene().Find("MapManager");
    mm = mapManager ? mapManager->GetComponent<MapManager>() : nullptr;
    if (mm) {
        mm->OnMapChange.Subscribe(*this, [this](Object& newmap) { MapChangeHandler(newmap); });
    }
    nextHazzardScore = Parameters::initialHazzardScore;
    hazzardScoreIncrement = Parameters::hazzardScoreIncrement;
}

void HazzardHandler::ScoreChangeHandler(int newscore) {
    if (newscore > nextHazzardScore) {
        SpawnHazzard(newscore);
        // rises even when no kind was unlocked, so at most one hazard per change
        nextHazzardScore += hazzardScoreIncrement;
    }
}

void HazzardHandler::MapChangeHandler(Object& newmap) {
    map = newmap;
    DestroyAllHazzards();
}

void HazzardHandler::SpawnHazzard(int score) {
    const BaseHazzard* kind = SelectHazzard(score);
    if (!kind) {
        return;
    }
    const Object& prefab = kind->GetObject();
    // measured on the template, not on the copy
    const Vector3 p = GetSpawnPoint(prefab);
    Object& hazzard = GetScene().Instantiate(prefab, p, Quaternion::Identity());
    hazzard.SetParent(&GetObject(), true);
    currentHazzards.emplace_back(hazzard);
}

BaseHazzard* HazzardHandler::SelectHazzard(int score) {
    // each unlocked kind appears as often as its weight
    std::vector<BaseHazzard*> weighted;
    for (const Ref<BaseHazzard>& kind : hazzards) {
        if (!kind || !kind->IsInScoreRange(score)) {
            continue;
        }
        weighted.insert(weighted.end(), kind->GetSpawnFrequency(), kind.Get());
    }
    if (weighted.empty()) {
        return nullptr;
    }
    const int index = GetRandom().Range(0, static_cast<int>(weighted.size()));
    return weighted[index];
}

Vector3 HazzardHandler::GetSpawnPoint(const Object& h) {
    if (!map) {
        ReportCantPlace();
        return GetTransform().Position();
    }
    return SpawnPointSearch(*map, h, [this] { ReportCantPlace(); }).Find();
}

void HazzardHandler::ReportCantPlace() {
    const Object* gameManager = GetScene().Find("GameManager");
    if (auto* game = gameManager ? gameManager->GetComponent<HazzardPlacementListener>() : nullptr) {
        game->CantPlaceHazzard();
    }
}

void HazzardHandler::DestroyAllHazzards() {
    // the list keeps its entries: the count still includes them
    for (const Ref<Object>& hazzard : currentHazzards) {
        if (hazzard) {
            GetScene().Destroy(*hazzard);
        }
    }
}

void HazzardHandler::Fields(FieldVisitor& v) {
    v.Field("map", map);
    v.Copied("hazzards", hazzards);
    v.Field("currentHazzards", currentHazzards);
    v.Field("nextHazzardScore", nextHazzardScore);
    v.Field("hazzardScoreIncrement", hazzardScoreIncrement);
}
