// game/effects/EffectsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "game/effects/BuildCircleMesh.h"
#include "game/effects/BuildFilledCircleMesh.h"
#include "game/effects/Debris.h"
#include "game/effects/DebrisPooler.h"
#include "game/effects/DisableFrustrumCulling.h"
#include "game/effects/Explosion.h"
#include "platform/scene/ComponentRegistry.h"

// Binds classes and their operations to the strings through which scene data and by-name callers
// reach them. CallOperation looks operations up by these names, so a renamed string still compiles
// and shows up only as a call that returns false.
void RegisterEffectsComponents(ComponentRegistry& registry) {
    registry.Add<Explosion>("Explosion");
    registry.Add<DebrisPooler>("DebrisPooler");
    registry.Add<Debris>("Debris").Action("Deactivate", &Debris::Deactivate);
    registry.Add<BuildFilledCircleMesh>("BuildFilledCircleMesh")
        .Action("RecalculateMesh", &BuildFilledCircleMesh::RecalculateMesh);
    // The cast selects the RecalculateMesh that takes no arguments, so an overload with other
    // parameters can't be bound instead.
    registry.Add<BuildCircleMesh>("BuildCircleMesh")
        .Action("RecalculateMesh",
                static_cast<void (BuildCircleMesh::*)()>(&BuildCircleMesh::RecalculateMesh))
        .Action("ForceRefreshMesh", &BuildCircleMesh::ForceRefreshMesh);
    registry.Add<DisableFrustrumCulling>("DisableFrustrumCulling");
}
