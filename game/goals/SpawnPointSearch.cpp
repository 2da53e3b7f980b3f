// game/goals/SpawnPointSearch.cpp
#include "game/goals/SpawnPointSearch.h"

#include <algorithm>
#include <optional>

#include "game/maps/SpawnArea.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"

namespace {
// The rectangle a map offers, or none when the map has no spawn area.
struct SpawnBox {
    Vector3 centre;
    // Half extents reach from the centre to each edge: an area size.x of 20 gives a halfWidth of
    // 10.
    float halfWidth = 0.0f;
    float halfDepth = 0.0f;
};

std::optional<SpawnBox> BoxOf(const Object& map) {
    const Object* child = map.FindChild("SpawnArea");
    const SpawnArea* area = child ? child->GetComponent<SpawnArea>() : nullptr;
    if (!area) {
        return std::nullopt;
    }
    return SpawnBox{area->Centre(), area->size.x * 0.5f, area->size.z * 0.5f};
}

LayerMask WorldLayer(const Scene& scene) {
    const int layer = scene.NameToLayer("World");
    // A negative index means the layer was not found; it is kept out of LayerMask::Only and a
    // default mask is used.
    return layer < 0 ? LayerMask{} : LayerMask::Only(layer);
}
} // namespace

// The map and the template are kept by reference, so both must outlive the search. Physics and
// random numbers come from the engine of the map's scene.
SpawnPointSearch::SpawnPointSearch(const Object& map_, const Object& prefab_, FailureReport cantPlace_)
    : map(map_), prefab(prefab_), cantPlace(std::move(cantPlace_)),
      physics(map_.GetScene().GetEngine().GetPhysics()), random(map_.GetScene().GetEngine().GetRandom()),
      ground(WorldLayer(map_.GetScene())) {}

// In both failing cases the report runs before the return, so whatever it sets off has already
// happened when the caller receives its position.
Vector3 SpawnPointSearch::Find() const {
    const std::optional<SpawnBox> box = BoxOf(map);
    if (!box) {
        // a map without a spawn area offers no place at all
        if (cantPlace) {
            cantPlace();
        }
        return map.GetTransform().Position();
    }
    const Vector3& c = box->centre;
    // Only the returned point is raised; the tests run at the area's own height. A spawn height of
    // 2 and a template 1 high give 2.5.
    const float height = c.y + HalfHeight(prefab);
    Vector3 candidate = c;
    {
        // nothing moves between the candidates' queries: one sync serves them all, and the few
        // colliders that can block are gathered once rather than found again among the debris
        const Physics::OverlapSet blockers =
            physics.GatherOverlaps(LayerMask::All(), QueryTriggers::Collide,
                                   [](const Collider& c) { return IsBlockingTag(c.GetObject().tag); });
        // The local x scale is used directly as the radius, so a scale of 2 tests a radius of 2
        // around the candidate.
        const float radius = prefab.GetTransform().LocalScale().x;
        for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
            // Swapping the two draws would give different places for the same random sequence.
            const float z = random.Range(c.z - box->halfDepth, c.z + box->halfDepth);
            const float x = random.Range(c.x - box->halfWidth, c.x + box->halfWidth);
            candidate = {x, c.y, z};
            // Blockers are compared only once ground has been found below the candidate.
            if (HasGroundBelow(candidate) && !blockers.Any(candidate, radius)) {
                return {x, height, z};
            }
        }
    }
    // The blocker set has gone out of scope by now, so the report does not run while it is held.
    if (cantPlace) {
        cantPlace();
    }
    return {candidate.x, height, candidate.z};
}

bool SpawnPointSearch::HasGroundBelow(const Vector3& candidate) const {
    return physics.Raycast(candidate, Vector3::Down(), kGroundRayLength, ground).has_value();
}

bool SpawnPointSearch::IsBlockingTag(std::string_view tag) {
    return std::find(kBlockingTags.begin(), kBlockingTags.end(), tag) != kBlockingTags.end();
}

float SpawnPointSearch::HalfHeight(const Object& prefab) {
    // The template's own renderer is preferred over one on a child. With neither, the result is 0
    // and the object's origin lies at the spawn height.
    const MeshRenderer* renderer = prefab.GetComponent<MeshRenderer>();
    if (!renderer) {
        renderer = prefab.GetComponentInChildren<MeshRenderer>(true);
    }
    return renderer ? 0.5f * renderer->WorldBounds().size.y : 0.0f;
}
