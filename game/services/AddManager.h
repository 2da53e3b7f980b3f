// game/services/AddManager.h — a full-screen video after every fifth finished game.
#pragma once
#include <string>

#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class StorageHandler;

class AddManager : public Behaviour {
public:
    static inline const std::string videoPlacement = "video";

    // set in the scene
    std::string playStoreID; // the advertising game id
    bool testMode = false;

    // for a control to bind; shows the video only if it is ready now
    void ShowFullScreenVideo();

    void Fields(FieldVisitor& v) override;

protected: // behaviour hooks
    void Start() override;

private:
    bool VideoIsDue() const;
    Routine ShowFullScreenVideoWhenReady();

    Ref<StorageHandler> sh;
};
