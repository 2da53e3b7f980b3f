// The music player across scene loads, its play and stop operations, and the volume control.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "game/flow/MusicClass.h"
#include "game/flow/VolumeHandler.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Slider.h"
#include "support/TestWorld.h"

namespace {

// Scenes here name the clips "music" (a minute long) and "click"; the tests make them silent.
void LoadWithClips(TestWorld& world, const std::string& sceneJson) {
    // The map is shared with the provider below, which outlives this function inside the loader,
    // so a clip asked for again is the same object.
    auto clips = std::make_shared<std::map<std::string, std::shared_ptr<AudioClip>>>();
    const auto provide = [clips](const std::string& name) -> std::shared_ptr<AudioClip> {
        // This is a reference to the map's own slot, so filling it in also stores the clip for the
        // next request.
        auto& clip = (*clips)[name];
        if (!clip) {
            clip = std::make_shared<AudioClip>();
            clip->name = name;
            // 60 * 44100 gives 2,646,000 samples, long enough for the music not to run out during
            // a test. Other names get 4410 samples, a tenth of a second.
            clip->samples.assign(name == "music" ? 60 * 44100 : 4410, 0.0f);
        }
        return clip;
    };
    const auto loader =
        std::make_shared<SceneLoader>(SceneLoader::FromText(sceneJson, "music scene", provide));
    // The builder runs again at each load and makes new objects from the scene text parsed once
    // above. Capturing the shared pointer keeps the loader alive for those later loads.
    world.engine.SetSceneBuilder([loader](Engine& e, int index) {
        if (index == 0) {
            loader->Build(e);
        }
    });
    world.engine.LoadSceneNow(0);
}

// The caller passes the inside of the component array, so a test can choose which components the
// player has and in what order. The slider covers x from 100 to 300 and y from 100 to 140, and the
// taps in the volume test rely on that.
std::string MusicScene(const std::string& playerComponents) {
    return R"({"objects": [
      {"name": "Music", "components": [)" +
           playerComponents + R"(]},
      {"name": "Canvas", "children": [
        {"name": "VolumeSlider", "components": [
          {"type": "UIElement", "position": [100, 100], "size": [200, 40]},
          {"type": "Slider", "onValueChanged": ["/Canvas/VolumeSlider#VolumeHandler.SetVolume"]},
          {"type": "VolumeHandler"}]}]}
    ]})";
}

const char* kSource = R"({"type": "AudioSource", "clip": "music", "loop": true, "playOnAwake": true})";
const char* kPlayer = R"({"type": "MusicClass"})";

// Objects that are switched off but not yet destroyed are counted too, so the frame in which this
// is called matters.
int MusicPlayers(TestWorld& world) {
    int players = 0;
    world.GetScene().ForEachObject([&](Object& o) { players += o.GetComponent<MusicClass>() ? 1 : 0; });
    return players;
}

// Counts entries in the audio history rather than sources now playing, so a restart or a duplicate
// that sounded only briefly still shows up.
int MusicStarts(TestWorld& world) {
    const auto& history = world.engine.GetAudio().History();
    return static_cast<int>(std::count_if(history.begin(), history.end(), [](const AudioSystem::Played& p) {
        return p.clip == "music" && !p.oneShot;
    }));
}

void ReloadScene(TestWorld& world) {
    world.engine.LoadScene(0);
    // After this frame the new scene's objects exist, but they have not yet had a frame of their
    // own.
    world.Frame(); // the load happens at the end of this frame
}

TEST(Music, PlaysOnThroughEveryReloadWithExactlyOnePlayerLeft) {
    // The duplicate must never start its source, whichever of its components comes first.
    for (const std::string& components :
         {std::string(kSource) + ", " + kPlayer, std::string(kPlayer) + ", " + kSource}) {
        SCOPED_TRACE(components);
        TestWorld world;
        LoadWithClips(world, MusicScene(components));
        world.Frame();
        const Ref<MusicClass> first = MusicClass::instance;
        ASSERT_TRUE(first);
        // Kept across the reloads below, to show that the very same source plays on and not a new
        // one in its place.
        const Ref<AudioSource> source(first->GetObject().GetComponent<AudioSource>());
        ASSERT_TRUE(source->IsPlaying());

        for (int game = 1; game <= 4; ++game) {
            SCOPED_TRACE(game);
            ReloadScene(world);
            // The duplicate is still in the scene after the load and goes at the end of this
            // frame, so counting earlier would find two players.
            world.Frame();
            EXPECT_EQ(MusicPlayers(world), 1) << "read at the end of the first frame after the load";
            EXPECT_EQ(MusicClass::instance, first);
            EXPECT_TRUE(source->IsPlaying());
            EXPECT_EQ(MusicStarts(world), 1) << "never restarted, and no duplicate ever started";
        }
    }
}

TEST(Music, TheDuplicateIsSwitchedOffAtOnceAndGoneAtTheEndOfTheFrame) {
    TestWorld world;
    LoadWithClips(world, MusicScene(std::string(kSource) + ", " + kPlayer));
    world.Frame();
    ReloadScene(world);
    std::vector<Object*> duplicates;
    world.GetScene().ForEachObject([&](Object& o) {
        // The surviving player is the one MusicClass::instance refers to; another object carrying
        // the component came with the reloaded scene.
        if (o.GetComponent<MusicClass>() && o.GetComponent<MusicClass>() != MusicClass::instance.Get()) {
            duplicates.push_back(&o);
        }
    });
    ASSERT_EQ(duplicates.size(), 1u);
    // A Ref turns false once its object is destroyed, which the last check reads. The raw pointer
    // in the vector would dangle by then.
    const Ref<Object> duplicate(duplicates.front());
    EXPECT_FALSE(duplicate->ActiveSelf());
    EXPECT_FALSE(duplicate->GetComponent<AudioSource>()->IsPlaying());
    world.Frame();
    EXPECT_FALSE(duplicate);
}

TEST(Music, OnlyThePlayerSurvivesEvenWhenTheSceneNestsIt) {
    TestWorld world;
    LoadWithClips(world, R"({"objects": [
      {"name": "Audio", "children": [
        {"name": "Music", "components": [)" +
                             std::string(kSource) + ", " + kPlayer + R"(]},
        {"name": "Ambience"}]}
    ]})");
    world.Frame();
    // The player has been taken out from under "Audio". If it were still a child, keeping it would
    // mean keeping its parent and sibling as well.
    EXPECT_EQ(MusicClass::instance->GetObject().Parent(), nullptr);
    ReloadScene(world);
    world.Frame();
    int audioObjects = 0;
    world.GetScene().ForEachObject([&](Object& o) { audioObjects += o.name == "Audio" ? 1 : 0; });
    // The reload brings in one new "Audio", so a count of two would mean that the old one had been
    // carried over.
    EXPECT_EQ(audioObjects, 1) << "the old parent went with its scene";
    EXPECT_EQ(MusicPlayers(world), 1);
    EXPECT_EQ(MusicStarts(world), 1);
}

TEST(Music, PlayDoesNotRestartPlayingMusicAndStopStopsIt) {
    TestWorld world;
    LoadWithClips(world, MusicScene(std::string(kSource) + ", " + kPlayer));
    world.Frame();
    MusicClass& player = *MusicClass::instance;
    const AudioSource& source = *player.GetObject().GetComponent<AudioSource>();

    // The music is already playing through playOnAwake, so this call must leave the number of
    // starts at 1.
    player.PlayMusic();
    EXPECT_EQ(MusicStarts(world), 1);
    player.StopMusic();
    world.Frame();
    EXPECT_FALSE(source.IsPlaying());
    player.PlayMusic();
    world.Frame();
    EXPECT_TRUE(source.IsPlaying());
    // One start from the scene and one from playing again after the stop; the call made while it
    // was playing added none.
    EXPECT_EQ(MusicStarts(world), 2);
}

TEST(Volume, TheSliderSetsTheListenerVolumeWithoutStoringIt) {
    TestWorld world;
    // No audio source is needed, since the volume belongs to the listener and not to the player.
    LoadWithClips(world, MusicScene(kPlayer));
    world.Frame();
    world.Get<Slider>("VolumeSlider").SetValue(0.5f);
    EXPECT_FLOAT_EQ(world.engine.GetAudio().ListenerVolume(), 0.5f);
    // The slider starts at x 100 and is 200 wide, so a tap at 150 gives (150 - 100) / 200 = 0.25.
    world.Tap(150, 120); // a quarter of the way along
    world.Frame();
    EXPECT_FLOAT_EQ(world.engine.GetAudio().ListenerVolume(), 0.25f);
    world.Tap(300, 120); // the right end
    world.Frame();
    EXPECT_FLOAT_EQ(world.engine.GetAudio().ListenerVolume(), 1.0f);
    EXPECT_FALSE(world.Settings().HasKey("volume"));

    // Calls the handler directly, so the value reaches it without passing through the slider, and
    // the handler itself has to hold it at 0.
    world.Get<VolumeHandler>("VolumeSlider").SetVolume(-0.5f);
    EXPECT_FLOAT_EQ(world.engine.GetAudio().ListenerVolume(), 0.0f) << "below silence is silence";
}
} // namespace
