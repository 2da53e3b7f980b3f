// game/services/ServicesComponents.cpp — registers this subsystem's components by their scene-file names.
#include "game/services/AddManager.h"
#include "game/services/GameServicesHandler.h"
#include "game/services/GetHighScore.h"
#include "game/services/StorageHandler.h"
#include "platform/scene/ComponentRegistry.h"

// Makes the storage, leaderboard, score label and advertising components known to the registry by
// name, with named actions for the methods that are invoked from outside by string. Changing a
// string breaks the match with data that uses it, even though the code still compiles.
void RegisterServicesComponents(ComponentRegistry& registry) {
    registry.Add<StorageHandler>("StorageHandler")
        .Action("IncrementPlayCount", &StorageHandler::IncrementPlayCount);
    registry.Add<GameServicesHandler>("GameServicesHandler")
        .Action("SetHighScore", &GameServicesHandler::SetHighScore)
        .Action("ShowLeaderBoardUI", &GameServicesHandler::ShowLeaderBoardUI);
    registry.Add<GetHighScore>("GetHighScore");
    registry.Add<AddManager>("AddManager").Action("ShowFullScreenVideo", &AddManager::ShowFullScreenVideo);
}
