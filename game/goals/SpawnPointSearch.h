// game/goals/SpawnPointSearch.h — the search for a free place on a map, shared by everything that
// places or moves an object there (goals, the goal transporter, hazards).
//
// Candidates are drawn inside the map's "SpawnArea" rectangle at its height (z before x). One is
// taken when "World" ground lies at most 50 below it and a sphere as wide as the template's x
// scale touches no goal, ball, star, dead star, hazard or teleport. The object then stands half
// its rendered height above the spawn height. After 3000 rejected candidates the failure report
// runs once and the last candidate is returned all the same, so the caller still has a place.
#pragma once
#include <array>
#include <functional>
#include <string_view>

#include "platform/core/LayerMask.h"
#include "platform/core/Vector3.h"

class Object;
class Physics;
class Random;

class SpawnPointSearch {
public:
    using FailureReport = std::function<void()>;

    static constexpr int kMaxAttempts = 3000;
    static constexpr float kGroundRayLength = 50.0f;
    // tags that keep a candidate from being taken, in the order they are compared
    static constexpr std::array<std::string_view, 6> kBlockingTags{"Goal",     "Player",  "Body",
                                                                   "DeadStar", "Hazzard", "Teleport"};

    // map: an object with a direct child "SpawnArea"; prefab: the template of what is placed.
    SpawnPointSearch(const Object& map, const Object& prefab, FailureReport cantPlace);

    Vector3 Find() const;

    static bool IsBlockingTag(std::string_view tag);
    // Half the height of the template's rendered bounding box: how far above the spawn height its
    // centre stands.
    static float HalfHeight(const Object& prefab);

private:
    bool HasGroundBelow(const Vector3& candidate) const;

    const Object& map;
    const Object& prefab;
    FailureReport cantPlace;
    Physics& physics;
    Random& random;
    LayerMask ground; // the "World" layer, looked up once per search
};
