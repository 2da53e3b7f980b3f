// platform/backends/bullet/BulletBackend.cpp
#include "platform/backends/bullet/BulletBackend.h"

#include "platform/backends/bullet/BulletWorld.h"

// Creates a BulletWorld and hands the caller sole ownership through the PhysicsBackend interface.
std::unique_ptr<PhysicsBackend> MakeBulletBackend() {
    return std::make_unique<BulletWorld>();
}
