// Random play: frames of random taps, control presses and back-key presses on the game's own
// scene and a real store; a press that quits relaunches the game on the same data directory until
// the frames are done. After every frame of play the rules hold: at most five stars in the queue,
// a multiplier of at least 1, and points that never fall within a game.
//
// PULLSTAR_RANDOM_PLAY_FRAMES sets the length (tools/soak --random-frames runs 100,000).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/flow/GameManager.h"
#include "game/goals/ScoreManager.h"
#include "game/stars/BodyManager.h"
#include "platform/backends/sqlite/SqliteSettingsStore.h"
#include "platform/engine/EngineHost.h"
#include "platform/ui/UIElement.h"
#include "support/Cli.h"
#include "support/TestWorld.h"

namespace {

long long FramesToPlay() {
    const char* asked = std::getenv("PULLSTAR_RANDOM_PLAY_FRAMES");
    return asked && std::atoll(asked) > 0 ? std::atoll(asked) : 4000;
}

const std::vector<std::string> kControls{"PlayButton",        "OptionsButton",      "QuitButton",
                                         "LeaderboardButton", "VolumeSlider",       "ExplosionsToggle",
                                         "HintsToggle",       "OptionsCloseButton", "PauseButton"};

// One launch of the game on the data directory.
struct Launch {
    explicit Launch(const std::string& dataDir) {
        world.engine.SetSettings(std::make_unique<SqliteSettingsStore>(dataDir, [](const std::string&) {}));
        world.LoadGameScene();
    }
    TestWorld world;
};

class RandomPlayer {
public:
    explicit RandomPlayer(unsigned seed) : random(seed) {}

    // Queues this frame's input: mostly nothing, often a tap, sometimes a control or the back key.
    void Act(TestWorld& world, const GameManager* gm) {
        const int roll = Draw(0, 99);
        if (roll < 55) {
            return;
        }
        if (roll < 85) {
            world.Tap(float(Draw(0, 1279)), float(Draw(0, 719)));
        } else if (roll < 97) {
            PressSomeControl(world);
        } else if (gm && !gm->showingMenu) {
            world.Back(); // the back key on the main menu quits: only elsewhere
        }
    }

private:
    int Draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    void PressSomeControl(TestWorld& world) {
        const std::string& name = kControls[std::size_t(Draw(0, int(kControls.size()) - 1))];
        const Object* control = world.GetScene().Find(name);
        const UIElement* element = control ? control->GetComponent<UIElement>() : nullptr;
        if (element && element->IsVisible()) {
            world.Press(name);
        }
    }

    std::mt19937 random;
};

TEST(RandomPlay, ManyFramesOfRandomInputKeepTheRulesOfPlay) {
    const std::string dataDir = MakeTempDir("random-play");
    const long long frames = FramesToPlay();
    RandomPlayer player(20261223);
    auto launch = std::make_unique<Launch>(dataDir);
    int launches = 1;
    int games = 0;
    int lastLoad = -1;
    int lastPoints = 0;
    long long playFrames = 0;
    for (long long frame = 0; frame < frames; ++frame) {
        if (launch->world.engine.QuitRequested()) {
            launch->world.engine.Shutdown();
            launch = std::make_unique<Launch>(dataDir); // relaunched on the same data directory
            ++launches;
            lastLoad = -1;
        }
        EngineHost& engine = launch->world.engine;
        Object* manager = engine.GetScene().Find("GameManager");
        const GameManager* gm = manager ? manager->GetComponent<GameManager>() : nullptr;
        player.Act(launch->world, gm);
        engine.RunFrame();
        if (engine.SceneLoadCount() != lastLoad) {
            lastLoad = engine.SceneLoadCount(); // a new game: its points start afresh
            lastPoints = 0;
            ++games;
            continue;
        }
        manager = engine.GetScene().Find("GameManager");
        gm = manager ? manager->GetComponent<GameManager>() : nullptr;
        const ScoreManager* score = manager ? manager->GetComponent<ScoreManager>() : nullptr;
        const Object* stars = engine.GetScene().Find("BodyManager");
        const BodyManager* bm = stars ? stars->GetComponent<BodyManager>() : nullptr;
        ASSERT_TRUE(gm && score && bm) << "frame " << frame;
        if (!gm->playing) {
            continue;
        }
        ++playFrames;
        ASSERT_LE(bm->GetStarCount(), 5) << "frame " << frame;
        ASSERT_GE(score->CurrentMultiplier(), 1) << "frame " << frame;
        ASSERT_GE(score->CurrentPoints(), lastPoints) << "frame " << frame << ": points fell within a game";
        lastPoints = score->CurrentPoints();
    }
    std::filesystem::remove_all(dataDir);
    RecordProperty("launches", launches);
    RecordProperty("scene loads", games);
    RecordProperty("frames of play", static_cast<int>(playFrames));
    EXPECT_GT(playFrames, frames / 10) << "random input should spend a fair share of the frames in play";
}

} // namespace
