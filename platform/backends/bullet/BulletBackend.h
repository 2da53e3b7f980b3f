// platform/backends/bullet/BulletBackend.h — the Bullet physics backend, as the app picks it: made
// without a Bullet header in sight.
#pragma once
#include <memory>

#include "platform/physics/PhysicsBackend.h"

std::unique_ptr<PhysicsBackend> MakeBulletBackend();
