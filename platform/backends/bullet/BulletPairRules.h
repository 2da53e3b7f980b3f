// platform/backends/bullet/BulletPairRules.h — which pairs of collision objects Bullet looks at: the
// layer collision matrix, the ignored collider pairs, and what can meet what at all.
#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

class Collider;
class btCollisionObject;

class BulletPairRules final : public btOverlapFilterCallback {
public:
    BulletPairRules();

    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const { return (matrix[layerA] >> layerB) & 1u; }
    // A layer's Bullet filter group and mask: a proxy added with them is turned down by the
    // matrix in two instructions, before the rest of the rules is asked. Objects are added
    // again whenever their layer or the matrix changes, so these stay current.
    static int Group(int layer) { return int(1u << layer); }
    int Mask(int layer) const { return int(matrix[layer]); }
    void IgnoreCollision(const Collider& a, const Collider& b, bool ignore);
    bool IsIgnored(const Collider& a, const Collider& b) const;
    void Forget(const Collider& collider); // it is about to be freed

    // Whether Bullet should look at two collision objects at all.
    bool PairAllowed(const btCollisionObject& a, const btCollisionObject& b) const;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

private:
    std::array<std::uint32_t, 32> matrix;
    std::set<std::pair<std::uint64_t, std::uint64_t>> ignored; // collider handle pairs, lower first
};
