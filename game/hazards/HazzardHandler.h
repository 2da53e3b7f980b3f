// game/hazards/HazzardHandler.h — the hazard scheduler: each time the score passes the next
// threshold it places one hazard of a kind drawn by weight among those the score has unlocked,
// and a map change clears every hazard it made.
#pragma once
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"

class BaseHazzard;
class MapManager;
class Object;
class ScoreManager;

class HazzardHandler : public Behaviour {
public:
    // set in the scene
    Ref<Object> map;                        // the current map; every map change replaces it
    std::vector<Ref<BaseHazzard>> hazzards; // the kinds' templates, in the order they are weighed

    // every hazard this scheduler made, in creation order; dead ones stay listed
    std::vector<Ref<Object>> currentHazzards;
    int nextHazzardScore = 0;
    int hazzardScoreIncrement = 0;

    // event handlers
    void ScoreChangeHandler(int newscore);
    void MapChangeHandler(Object& newmap);

    // placing and clearing
    void SpawnHazzard(int score);
    BaseHazzard* SelectHazzard(int score);
    Vector3 GetSpawnPoint(const Object& h);
    void DestroyAllHazzards();
    // Counts the destroyed ones too: the hints only ask whether a hazard was ever placed.
    int getHazzardCount() const { return static_cast<int>(currentHazzards.size()); }

    void Fields(FieldVisitor& v) override;

protected:
    void Create() override;

private:
    void ReportCantPlace();

    Ref<ScoreManager> sm;
    Ref<MapManager> mm;
};
