// game/flow/VolumeHandler.cpp
#include "game/flow/VolumeHandler.h"

#include <algorithm>

#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"

void VolumeHandler::SetVolume(float vol) {
    // Sound output refuses a negative gain and would keep the old volume.
    GetEngine().GetAudio().SetListenerVolume(std::max(vol, 0.0f));
}
