// game/stars/BodyManager.h — the gravity stars on the playfield: placing them where the ground
// was tapped, removing tapped ones, the cap on live stars, the mark on the oldest one and the
// placement sound that climbs while the ball is held.
#pragma once
#include <deque>

#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class AudioSource;
class PlayState;
class Object;
class ScoreManager;
struct RaycastHit;

class BodyManager : public Behaviour {
public:
    // set in the scene
    Ref<Object> star; // the star template

    // true while at least one live star holds the ball
    bool affectingPlayer = false;

    // taps, from the touch input
    void SpawnStar(const RaycastHit& hit);
    void RemoveStar(const RaycastHit& hit);

    // The entries in the queue: dying stars and stars gone since the last late tick included.
    int GetStarCount() const { return static_cast<int>(stars.size()); }
    // A star died: the placement pitch starts again and the multiplier resets.
    void StarDeath();
    void ResetPitch();
    // Every star in the queue dies its own death.
    void KillAllBodies();

    // what the next placement will sound like
    float SoundPitch() const { return soundPitch; }
    // the stars in placement order, oldest first
    const std::deque<Ref<Object>>& Stars() const { return stars; }

    void Fields(FieldVisitor& v) override;

protected:
    void Create() override;
    void LateTick() override;

private:
    void PlaySound(bool remove);
    void CleanStarQueue();
    void LastStarIdentifier();
    PlayState* Game() const;

    std::deque<Ref<Object>> stars;
    Ref<ScoreManager> sm;
    Ref<Component> gm; // the PlayState among the ancestors' components
    Ref<AudioSource> source;
    static constexpr float startSoundPitch = 0.8f; // removals, and where the climb starts again
    float soundPitch = startSoundPitch;
};
