// tests/services/StorageHandlerTest.cpp — the player's settings and the play count on the real
// settings store, across launches of the game on one data directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/effects/DebrisPooler.h"
#include "game/flow/GameManager.h"
#include "game/goals/ScoreManager.h"
#include "game/services/GameServicesHandler.h"
#include "game/services/StorageHandler.h"
#include "platform/audio/AudioSystem.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "services/GameLaunch.h"
#include "services/ServicesTestSupport.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Each case gets a new fixture and with it a new empty directory, so nothing stored by one case
// reaches the next. Within a case, stores and launches opened one after another on that directory
// stand for successive runs of the game.
class StorageHandlerTest : public ::testing::Test {
protected:
    // Values left by an earlier run, written straight into the file.
    void StoreBeforeLaunch(const std::vector<SettingAssignment>& values) {
        // The store is a local, so it is closed when the function returns, before a launch opens
        // the same directory. Its writes also stay out of the journal the cases check, because the
        // launch has a store of its own.
        SqliteSettingsStore store(dir.Path(), [](const std::string&) {});
        for (const SettingAssignment& value : values) {
            ApplySetting(store, value);
        }
        store.Save();
    }
    // The frame after Start is part of the launch here, so the checks see the scene after its
    // first update. The directory is a fixture member and outlives the launch, which is a local of
    // the test body.
    std::unique_ptr<GameLaunch> Launch() {
        auto launch = std::make_unique<GameLaunch>(dir.Path());
        launch->Start();
        launch->world.Frame();
        return launch;
    }

    TempDirectory dir;
};

TEST_F(StorageHandlerTest, FirstLaunchWritesAndSavesTheDefaultsButNoHighscore) {
    const auto launch = Launch();
    // ElementsAre fixes both the order and the number of entries, so a control writing its value
    // back or a highscore entry would fail the case. The journal is in the order of writing, while
    // the stored entries below are listed by key.
    EXPECT_THAT(launch->store->journal,
                ElementsAre("volume=1.0", "explosions=1", "tutorial=1", "playcount=0", "save"))
        << "the defaults are saved at once, and the controls, already at these values, write nothing";
    EXPECT_THAT(StoredEntries(dir.Path()), ElementsAre(Pair("explosions", "1"), Pair("playcount", "0"),
                                                       Pair("tutorial", "1"), Pair("volume", "1.0")));
    EXPECT_THAT(launch->storeLog, IsEmpty());
}

// Three of the values are zero, so a check that took zero for "not stored" would put the defaults
// back over them. Silence at 0.0 has to survive just as 1.0 would.
TEST_F(StorageHandlerTest, LaterLaunchesKeepWhatIsStoredIncludingSilence) {
    StoreBeforeLaunch({{"volume", SettingValue::Float(0.0f)},
                       {"explosions", SettingValue::Int(0)},
                       {"tutorial", SettingValue::Int(0)},
                       {"playcount", SettingValue::Int(3)}});
    const auto launch = Launch();
    EXPECT_THAT(StoredEntries(dir.Path()), ElementsAre(Pair("explosions", "0"), Pair("playcount", "3"),
                                                       Pair("tutorial", "0"), Pair("volume", "0.0")));
    // The stored entries show only the final values. The journal also shows a default written
    // during the launch and replaced later.
    EXPECT_THAT(launch->store->journal, Not(Contains("playcount=0")));

    TestWorld& world = launch->world;
    EXPECT_EQ(world.Get<Slider>("VolumeSlider").Value(), 0.0f);
    EXPECT_EQ(world.engine.GetAudio().ListenerVolume(), 0.0f) << "the slider's change reached the listener";
    EXPECT_FALSE(world.Get<Toggle>("ExplosionsToggle").IsOn());
    EXPECT_FALSE(world.Get<DebrisPooler>("GameManager").playerSaysYehaw) << "debris switched off";
    EXPECT_FALSE(world.Get<Toggle>("HintsToggle").IsOn());
}

// The options controls on a small scene whose scene values the cases choose, so a notification
// that should not come shows in the listener volume and the debris switch.
class StoredControls : public ::testing::Test {
protected:
    // Each control calls the input controller when it changes, and the storage handler finds the
    // same controls by path, so the object names and the paths must change together. The flags are
    // inserted as bare JSON booleans, and std::to_string writes the slider value with six
    // decimals, 0.25 as 0.250000.
    static std::string Scene(float sliderValue, bool explosionsOn, bool hintsOn, bool sceneDebris) {
        const auto flag = [](bool b) { return b ? std::string("true") : std::string("false"); };
        return R"({"objects": [
          {"name": "GameManager", "components": [
            {"type": "MobileInputController"},
            {"type": "DebrisPooler", "playerSaysYehaw": )" +
               flag(sceneDebris) + R"(},
            {"type": "GameServicesHandler"},
            {"type": "StorageHandler", "volumeSlider": "/Options/Volume#Slider",
             "explosions": "/Options/Explosions#Toggle", "tutorial": "/Options/Hints#Toggle",
             "gsh": "/GameManager#GameServicesHandler"}]},
          {"name": "Options", "children": [
            {"name": "Volume", "components": [{"type": "Slider", "value": )" +
               std::to_string(sliderValue) + R"(,
              "onValueChanged": ["/GameManager#MobileInputController.VolumeChange"]}]},
            {"name": "Explosions", "components": [{"type": "Toggle", "isOn": )" +
               flag(explosionsOn) + R"(,
              "onValueChanged": ["/GameManager#MobileInputController.ToggleExplosions"]}]},
            {"name": "Hints", "components": [{"type": "Toggle", "isOn": )" +
               flag(hintsOn) + R"(,
              "onValueChanged": ["/GameManager#MobileInputController.ToggleHints"]}]}]}]})";
    }

    TempDirectory dir;
};

TEST_F(StoredControls, AStoredValueReachesItsListenerOnlyWhenItDiffersFromTheControl) {
    // The fields up to sceneDebris are what the case sets up, stored values first and then the
    // scene's; the rest are expected results.
    struct Case {
        const char* name;
        float storedVolume;
        int storedExplosions, storedTutorial;
        float sceneSlider;
        bool sceneExplosions, sceneHints, sceneDebris;
        // what the player gets
        float listenerVolume; // the listener starts at 0.5 here, so an untouched one shows
        bool debris;
        bool explosionsOn, hintsOn;
        std::vector<std::string> controlWrites; // what the notifications wrote back
    };
    // In the first case the stored explosions value is 1 and the toggle is on, yet the debris
    // switch starts off and has to stay off: a needless notification would turn it on. In the last
    // case 2 and 7 both turn their toggles off, and the notifications then replace them with 0 in
    // the store.
    const std::vector<Case> cases = {
        {"all equal: nothing notified", 1.0f, 1, 1, 1.0f, true, true, false, 0.5f, false, true, true, {}},
        {"quieter volume", 0.25f, 1, 1, 1.0f, true, true, true, 0.25f, true, true, true, {"volume=0.25"}},
        {"explosions off", 1.0f, 0, 1, 1.0f, true, true, true, 0.5f, false, false, true, {"explosions=0"}},
        {"explosions on over an off scene",
         1.0f,
         1,
         1,
         1.0f,
         false,
         true,
         false,
         0.5f,
         true,
         true,
         true,
         {"explosions=1"}},
        {"hints off", 1.0f, 1, 0, 1.0f, true, true, true, 0.5f, true, true, false, {"tutorial=0"}},
        {"anything but 1 is off",
         1.0f,
         2,
         7,
         1.0f,
         true,
         true,
         true,
         0.5f,
         false,
         false,
         false,
         {"explosions=0", "tutorial=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory caseDir;
        {
            // All four keys that a first launch would fill with defaults are present, so the
            // launch finds a complete store. The block closes this store before the launch opens
            // the directory.
            SqliteSettingsStore seed(caseDir.Path(), [](const std::string&) {});
            seed.SetFloat("volume", c.storedVolume);
            seed.SetInt("explosions", c.storedExplosions);
            seed.SetInt("tutorial", c.storedTutorial);
            seed.SetInt("playcount", 0);
        }
        GameLaunch launch(caseDir.Path());
        // This must come before the scene loads, since loading is what applies the stored values.
        // No case stores 0.5, so that reading can only mean the slider did not notify.
        launch.world.engine.GetAudio().SetListenerVolume(0.5f);
        launch.world.Load(Scene(c.sceneSlider, c.sceneExplosions, c.sceneHints, c.sceneDebris));

        TestWorld& world = launch.world;
        EXPECT_EQ(world.engine.GetAudio().ListenerVolume(), c.listenerVolume);
        EXPECT_EQ(world.Get<DebrisPooler>("GameManager").playerSaysYehaw, c.debris);
        EXPECT_EQ(world.Get<Toggle>("Explosions").IsOn(), c.explosionsOn);
        EXPECT_EQ(world.Get<Toggle>("Hints").IsOn(), c.hintsOn);
        std::vector<std::string> afterSave = launch.store->journal;
        // This has to stop the test when there is no save: find would then return the end, and
        // stepping one past it below would be undefined.
        ASSERT_THAT(afterSave, Contains("save"));
        // Drops everything up to and including the first save, leaving what was written after it.
        // For the quieter volume, only volume=0.25 is left.
        afterSave.erase(afterSave.begin(), std::find(afterSave.begin(), afterSave.end(), "save") + 1);
        EXPECT_EQ(afterSave, c.controlWrites);
    }
}

// --- the play count ---

TEST_F(StorageHandlerTest, AFinishedGameCountsAndAQuitAtAMultipleOfFiveTakesOneBack) {
    // Starting from 4 makes the next finished game the fifth.
    StoreBeforeLaunch({{"playcount", SettingValue::Int(4)}});
    {
        // The launch lives in its own block, so its store is closed before the file is read and
        // before the second launch opens it.
        const auto launch = Launch();
        launch->world.Get<GameManager>("GameManager").EndGame();
        EXPECT_EQ(launch->store->GetInt("playcount"), 5) << "counted by the game manager's end of game";
        launch->world.Frames(2); // the scene reloads
        EXPECT_TRUE(launch->world.Logged("ADS: YAY! Initialised")) << "the fifth game brings the video";
        // The count is 5 here, a multiple of five, so the quit stores 4.
        launch->Quit();
    }
    EXPECT_THAT(StoredEntries(dir.Path()), Contains(Pair("playcount", "4")));
    {
        const auto launch = Launch();
        launch->world.Frames(60);
        EXPECT_FALSE(launch->world.Logged("ADS: YAY! Initialised")) << "no video at launch";
        // The stored 4 becomes 5 again, so the first game finished after the relaunch brings the
        // video once more.
        launch->world.Get<GameManager>("GameManager").EndGame();
        launch->world.Frames(2);
        EXPECT_EQ(launch->store->GetInt("playcount"), 5);
        EXPECT_TRUE(launch->world.Logged("ADS: YAY! Initialised"));
    }
}

TEST_F(StorageHandlerTest, AQuitLeavesOtherCountsAsTheyAre) {
    struct Case {
        int atQuit;
        int stored;
    };
    // Zero is a multiple of five too but stays 0, so the count does not go negative. 10 is stored
    // as 9 and 15 as 14, while 1, 4 and 7 are kept.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{4, 4}, Case{7, 7}, Case{10, 9}, Case{15, 14}}) {
        SCOPED_TRACE(c.atQuit);
        TempDirectory caseDir;
        {
            GameLaunch launch(caseDir.Path());
            launch.Start();
            // The count is set straight in the store, so no games have to be ended to reach it.
            launch.store->SetInt("playcount", c.atQuit);
            launch.Quit();
            launch.Quit(); // a second shutdown takes nothing more
        }
        EXPECT_THAT(StoredEntries(caseDir.Path()), Contains(Pair("playcount", std::to_string(c.stored))));
    }
}

// --- the stored high score ---

TEST_F(StorageHandlerTest, EveryHighScoreChangeIsStoredAndSavedEvenALowerOne) {
    const auto launch = Launch();
    GameServicesHandler& gsh = launch->world.Get<GameServicesHandler>("GameManager");
    // The launch has already written its defaults and saved; clearing them leaves only what the
    // score changes write.
    launch->store->journal.clear();

    gsh.SetHighScore(120);
    gsh.SetHighScore(3);
    // Repeating 3 is no change, so it adds neither a write nor a save. The lower 3 before it did
    // replace 120.
    gsh.SetHighScore(3);
    EXPECT_THAT(launch->store->journal, ElementsAre("highscore=120", "save", "highscore=3", "save"));
    EXPECT_THAT(StoredEntries(dir.Path()), Contains(Pair("highscore", "3")));
    EXPECT_TRUE(launch->world.Logged("StorageHandler: GSHHighScoreChangeHanlder called with: 120"));
    EXPECT_TRUE(launch->world.Logged("StorageHandler: GSHHighScoreChangeHanlder called with: 3"));
}

// The score stored by the earlier run is left out of the handler's own field, which still reads -1
// after the launch. Code that needs a best score cannot take it from this key, since a lower score
// overwrites a higher one.
TEST_F(StorageHandlerTest, TheStoredHighscoreDoesNotSeedTheKnownHighScore) {
    StoreBeforeLaunch({{"highscore", SettingValue::Int(250)}});
    const auto launch = Launch();
    EXPECT_EQ(launch->world.Get<StorageHandler>("GameManager").highscore, -1)
        << "the key holds the last reported score, not a best";
}

} // namespace
