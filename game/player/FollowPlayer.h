// game/player/FollowPlayer.h — keeps the camera at a fixed horizontal offset from the ball and
// at a fixed height.
#pragma once
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"

class Object;

class FollowPlayer : public Behaviour {
public:
    Ref<Object> player; // set in the scene

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void LateTick() override;

private:
    Vector3 offset;
};
