// game/player/FollowPlayer.cpp
#include "game/player/FollowPlayer.h"

#include "platform/scene/Object.h"

// Records the starting gap to the player, then reapplies it in LateTick.
void FollowPlayer::Start() {
    if (player) {
        offset = GetTransform().Position() - player->GetTransform().Position();
    }
}

void FollowPlayer::LateTick() {
    if (!player) {
        return; // the ball was destroyed outright: stay where we are
    }
    const Vector3 p = player->GetTransform().Position() + offset;
    // Height comes from offset.y alone, so the ball's rise and fall does not move the camera.
    GetTransform().SetPosition({p.x, offset.y, p.z});
}

void FollowPlayer::Fields(FieldVisitor& v) {
    v.Field("player", player);
    v.Field("offset", offset);
}
