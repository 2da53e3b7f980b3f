// game/services/AddManager.cpp
#include "game/services/AddManager.h"

#include "game/flow/Parameters.h"
#include "game/services/StorageHandler.h"
#include "platform/engine/Engine.h"
#include "platform/services/AdsClient.h"

// Initialises the ads client and, when the stored play count makes a video due, starts a coroutine
// that waits for the video and shows it. The count comes from the StorageHandler on the same
// object, and without one no video is due.
void AddManager::Start() {
    sh = GetComponent<StorageHandler>();
    GetEngine().GetAds().Initialise(playStoreID, testMode);
    if (VideoIsDue()) {
        StartCoroutine(ShowFullScreenVideoWhenReady());
    }
}

// Every fifth finished game; a count of 0 is a multiple of five but no game has been played.
bool AddManager::VideoIsDue() const {
    if (!sh) {
        return false;
    }
    const int playCount = sh->GetPlayCount();
    return playCount >= 2 && playCount % Parameters::livesForAdd == 0;
}

Routine AddManager::ShowFullScreenVideoWhenReady() {
    while (!GetEngine().GetAds().IsReady(videoPlacement)) {
        GetLog().Info("ADS: Still not initialised");
        // Suspending between checks lets frames go on. There is no limit on attempts, so the wait
        // lasts until the placement is ready.
        co_await Wait(0.5);
    }
    GetEngine().GetAds().Show(videoPlacement);
    GetLog().Info("ADS: YAY! Initialised");
}

void AddManager::ShowFullScreenVideo() {
    AdsClient& ads = GetEngine().GetAds();
    if (ads.IsReady(videoPlacement)) {
        ads.Show(videoPlacement);
    }
}

void AddManager::Fields(FieldVisitor& v) {
    v.Field("playStoreID", playStoreID);
    v.Field("testMode", testMode);
}
