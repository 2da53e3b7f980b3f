// app/BotPlanner.h — the bot's play: it reads the playfield as a player reads the screen (the
// ball, the goals, the stars, the hazards), predicts the ball's path by the game's own rules and
// chooses where to drop a star and which star to take away.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/PathPredictor.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/ui/UIElement.h"

class BotHand;
class Camera;
class Engine;
class Object;

class BotPlanner {
public:
    BotPlanner(Engine& engine, BotHand& hand) : engine(engine), hand(hand) {}

    // Plans before a frame of play and taps when a plan beats flying on; true when that tap
    // places a star.
    bool Steer();
    // The score changed at that frame: the ball is not held in an orbit that scores nothing.
    void NoteProgress(long long frame) { lastProgressFrame = frame; }
    // A new game: the ground seen on the last one's maps is forgotten.
    void ForgetMap();

private:
    struct Target {
        Vector3 position;
        float reach = 1.0f;
        bool found = false;
    };
    struct Choice {
        enum class Kind { None, Place, Remove } kind = Kind::None;
        Vector2 screen;
        float cost = 0.0f;
    };

    // What stays the same while one plan is made: the camera, the tap mask, the UI that would
    // take a tap, the star a tap would place and the map under the ball.
    bool BeginPlan();
    Target ChooseTarget(const Vector3& ball) const;
    std::vector<StarModel> ReadStars(std::vector<Object*>& clickTargets) const;
    StarModel StarAt(const Vector3& base) const;
    float Cost(const PathOutcome& outcome, int lives) const;
    static float HitCost(float hitTime);
    bool HasGround(const Vector3& point);
    bool TapLandsOn(Vector2 screen, const char* tag, Vector3* point) const;

    Engine& engine;
    BotHand& hand;
    long long lastProgressFrame = 0;
    // what the ground probes found, by half-unit cell: a grid around the middle of the map
    // (-1 not probed yet), and beyond it a table
    static constexpr int kGroundGridHalf = 256; // cells each way from the middle
    std::vector<std::int8_t> groundGrid;
    std::unordered_map<std::int64_t, bool> groundBeyond;
    void ForgetGround();
    std::string groundMap;
    // the plan being made (BeginPlan)
    const Camera* planCamera = nullptr;
    LayerMask planMask;
    std::vector<UIElement::Rect> planUi;
    StarModel planStar;
};
