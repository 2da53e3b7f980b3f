// platform/backends/bullet/ColliderState.cpp — a collider's Bullet shape, and which collider a
// collision object or contact names.
#include "platform/backends/bullet/ColliderState.h"

#include <algorithm>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include "platform/backends/bullet/BodyState.h"
#include "platform/backends/bullet/BulletMath.h"
#include "platform/backends/bullet/BulletSettings.h"
#include "platform/backends/bullet/BulletWorld.h"

// Lets Bullet's collision objects be traced back to colliders, passes membership calls on to the
// world, and builds the Bullet shape. A standalone object carries its ColliderState as user
// pointer, and its user index tells that pointer's type before the cast. At covers objects that
// stand for a body too: it asks BodyState first and turns to Of only when there is none.
const ColliderState* ColliderState::Of(const btCollisionObject& object) {
    return object.getUserIndex() == kUserIndex ? static_cast<const ColliderState*>(object.getUserPointer())
                                               : nullptr;
}

ColliderState* ColliderState::At(const btCollisionObject& object, int childIndex) {
    if (const BodyState* b = BodyState::Of(object)) {
        if (b->parts.empty()) {
            return nullptr;
        }
        if (!b->compoundShape) {
            // Without a compound the child index is ignored.
            return b->parts[0];
        }
        return childIndex >= 0 && std::size_t(childIndex) < b->parts.size()
                   ? b->parts[std::size_t(childIndex)]
                   : nullptr;
    }
    return const_cast<ColliderState*>(Of(object));
}

void ColliderState::Join() {
    world.Join(*this);
}

void ColliderState::Leave() {
    world.Leave(*this);
}

void ColliderState::Forget() {
    world.Forget(owner);
}

void ColliderState::MakeCollisionShape() {
    std::unique_ptr<btCollisionShape> made;
    switch (shape.kind) {
    case ColliderShape::Kind::Box: {
        auto box = std::make_unique<btBoxShape>(ToBullet(shape.halfExtents));
        // Setting the margin leaves the box's outer size at halfExtents, because Bullet shrinks
        // the inner core to match.
        box->setMargin(BulletSettings::Game().BoxMargin(ToBullet(shape.halfExtents)));
        made = std::move(box);
        break;
    }
    case ColliderShape::Kind::Sphere:
        made = std::make_unique<btSphereShape>(shape.radius);
        break;
    case ColliderShape::Kind::Capsule:
        // Bullet's capsule height runs between the cap centres: radius 0.5 with halfHeight 0.5 is
        // 2.0 long overall.
        if (shape.axis == 0) {
            made = std::make_unique<btCapsuleShapeX>(shape.radius, shape.halfHeight * 2.0f);
        } else if (shape.axis == 2) {
            made = std::make_unique<btCapsuleShapeZ>(shape.radius, shape.halfHeight * 2.0f);
        } else {
            made = std::make_unique<btCapsuleShape>(shape.radius, shape.halfHeight * 2.0f);
        }
        break;
    }
    made->setUserPointer(this);
    // This frees the previous shape, so a Bullet object still pointing at it must be given the new
    // one.
    collisionShape = std::move(made);
}
