// app/Autoplayer.h — a bot that plays through exactly the input a person has: it presses menu
// controls and taps the screen. It reads the scene as a player reads the screen (where the ball,
// the goals, the stars and the hazards are) and predicts the ball's path by the game's own rules
// to choose where to drop a star and which star to take away.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/GameSummary.h"
#include "app/PathPredictor.h"
#include "platform/core/Handle.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/ui/UIElement.h"

class Camera;
class Engine;
class Object;

class Autoplayer {
public:
    Autoplayer(Engine& engine, unsigned long long seed, int maxGames);

    // Looks at the scene and queues this frame's input (before the frame runs).
    void BeforeFrame();
    // Notices a game that ended in the frame just run.
    void AfterFrame();
    // The game's log, line by line (how the bot learns why a game ended).
    void OnLogLine(const std::string& text);

    const std::vector<GameSummary>& Finished() const { return finished; }
    // The seed the next games are reported with (a run that seeds each game afresh).
    void SetSeed(unsigned long long s) { seed = s; }
    bool Done() const { return maxGames > 0 && static_cast<int>(finished.size()) >= maxGames; }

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

    void PlayMenus();
    // What stays the same while one plan is made: the camera, the tap mask, the UI that would
    // take a tap, the star a tap would place and the map under the ball.
    bool BeginPlan();
    void Steer();
    Target ChooseTarget(const Vector3& ball) const;
    std::vector<StarModel> ReadStars(std::vector<Object*>& clickTargets) const;
    StarModel StarAt(const Vector3& base) const;
    float Cost(const PathOutcome& outcome, int lives) const;
    bool HasGround(const Vector3& point);
    bool TapLandsOn(Vector2 screen, const char* tag, Vector3* point) const;
    void Tap(Vector2 screen);
    void Remember();

    Engine& engine;
    unsigned long long seed;
    int maxGames;
    std::vector<GameSummary> finished;
    // the game in progress
    GameSummary current;
    bool inGame = false;
    long long gameStartFrame = 0;
    int lastLoadCount = 0;
    long long menuFrames = 0;
    long long lastTapFrame = -100;
    double frozenSince = -1.0;
    std::set<std::uint32_t> hazardsSeen;
    std::unordered_map<std::int64_t, bool> groundCache; // by half-unit cell
    std::string groundMap;
    // the plan being made (BeginPlan)
    const Camera* planCamera = nullptr;
    LayerMask planMask;
    std::vector<UIElement::Rect> planUi;
    StarModel planStar;
    int lastLives = 3;
    int lastProgress = -1; // score last seen; a change is progress
    long long lastProgressFrame = 0;
    bool sawStillness = false, sawFall = false, sawNoPlace = false, ballWasLost = false;
};
