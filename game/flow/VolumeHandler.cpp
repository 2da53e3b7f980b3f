// game/flow/VolumeHandler.cpp
#include "game/flow/VolumeHandler.h"

#include <algorithm>

#include "platform/AudioSystem.h"
#include "platform/Engine.h"

void VolumeHandler::SetVolume(float vol) {
    // Sound output refuses a negative gain and would keep the old volume.
    GetEngine().GetAudio().SetListenerVolume(std::max(vol, 0.0f));
}
