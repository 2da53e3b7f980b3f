// Click sounds on controls: which listeners a control gets from its button and its trigger
// entries, the faulty trigger with two click entries, and clicks that overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/ButtonClickSound.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "support/TestWorld.h"

namespace {

// The length is whole samples, rounded down, all zero. The name matters more than the sound,
// because the tests find a clip in the play history by it.
std::shared_ptr<AudioClip> Silence(const std::string& name, float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->samples.assign(static_cast<std::size_t>(seconds * clip->sampleRate), 0.0f);
    return clip;
}

// A control "Control" with the given components before its ButtonClickSound, and the source "Sfx".
std::string ControlScene(const std::string& controlComponents) {
    // The given components come before the ButtonClickSound and must end in a comma of their own.
    // ClickSound is left unset here, so each test assigns it after loading.
    return R"({"objects": [
      {"name": "Sfx", "components": [{"type": "AudioSource"}]},
      {"name": "Canvas", "children": [
        {"name": "Control", "components": [
          {"type": "UIElement", "position": [100, 100], "size": [200, 80]}, )" +
           controlComponents + R"(
          {"type": "ButtonClickSound", "AudioSource": "/Sfx#AudioSource"}]}]}
    ]})";
}

// Counts over the whole history, so results add up from press to press. Asking for a one-shot
// keeps out sounds played as the source's own clip.
int Clicks(TestWorld& world) {
    const auto& history = world.engine.GetAudio().History();
    return static_cast<int>(std::count_if(history.begin(), history.end(), [](const AudioSystem::Played& p) {
        return p.clip == "click" && p.oneShot;
    }));
}

int Errors(TestWorld& world) {
    const auto& lines = world.GetLog().Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [](const Log::Line& l) { return l.level == Log::Level::Error; }));
}

// One frame follows each press, so repeated calls are a frame apart.
void Click(TestWorld& world) {
    world.Press("Control");
    world.Frame();
}

// A button and a trigger contribute separately: one click for the button, and one for the trigger
// if it has exactly one PointerClick entry. With two such entries the trigger gives none and an
// error is logged, while a button beside it still clicks.
TEST(ButtonClickSound, EachButtonAndSinglePointerClickEntryClicksOncePerPress) {
    struct Case {
        const char* control;
        std::string components;
        int clicksPerPress;
        bool misconfigured;
    };
    const std::string button = R"({"type": "Button"}, )";
    const auto trigger = [](const std::string& entries) {
        return R"({"type": "EventTrigger", "entries": [)" + entries + "]}, ";
    };
    // Entries of other kinds neither add a click nor count as duplicates, so PointerDown with one
    // PointerClick is a sound trigger, and PointerDown between two of them does not hide the
    // fault.
    const std::vector<Case> cases{
        {"button", button, 1, false},
        {"one click entry", trigger(R"("PointerClick")"), 1, false},
        {"button and one click entry", button + trigger(R"("PointerDown", "PointerClick")"), 2, false},
        {"entries of other kinds", trigger(R"("PointerDown", "PointerUp")"), 0, false},
        {"two click entries", trigger(R"("PointerClick", "PointerClick")"), 0, true},
        {"button and two click entries", button + trigger(R"("PointerClick", "PointerDown", "PointerClick")"),
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        TestWorld world;
        world.Load(ControlScene(c.components));
        world.Get<ButtonClickSound>("Control").ClickSound = Silence("click", 0.1f);
        world.Frame();
        Click(world);
        EXPECT_EQ(Clicks(world), c.clicksPerPress);
        Click(world);
        // The total must double. A listener added again after the first press would push it
        // higher.
        EXPECT_EQ(Clicks(world), 2 * c.clicksPerPress);

        // Checked after two presses, so the faulty trigger is reported once and not at each press.
        EXPECT_EQ(Errors(world), c.misconfigured ? 1 : 0);
        if (c.misconfigured) {
            const Log::Line& error =
                *std::find_if(world.GetLog().Lines().begin(), world.GetLog().Lines().end(),
                              [](const Log::Line& l) { return l.level == Log::Level::Error; });
            // The message must carry the control's full path, so whoever reads the log can find
            // the faulty trigger in the scene.
            EXPECT_NE(error.text.find("/Canvas/Control"), std::string::npos) << error.text;
        }
    }
}

// Three half-second clicks start within about a tenth of a second, over a looping hum on the same
// source. One-shots have to mix with each other and with the source's clip.
TEST(ButtonClickSound, RapidClicksOverlapAndLeaveTheSourcesOwnClipPlaying) {
    TestWorld world;
    world.Load(ControlScene(R"({"type": "Button"}, )"));
    world.Get<ButtonClickSound>("Control").ClickSound = Silence("click", 0.5f);
    AudioSource& sfx = world.Get<AudioSource>("Sfx");
    sfx.clip = Silence("hum", 1.0f);
    sfx.loop = true;
    sfx.Play();
    world.Frame();

    for (int i = 0; i < 3; ++i) {
        Click(world); // 1/30 s apart, well within the click's length
    }
    EXPECT_EQ(Clicks(world), 3);
    EXPECT_TRUE(sfx.IsPlaying());
    const auto& history = world.engine.GetAudio().History();
    // Play() above accounts for the single entry that is not a one-shot; a restart of the hum
    // would add another.
    EXPECT_EQ(std::count_if(history.begin(), history.end(),
                            [](const AudioSystem::Played& p) { return !p.oneShot; }),
              1)
        << "the source's own clip was never restarted";
}

TEST(ButtonClickSound, WithoutASourceAPressStaysSilent) {
    TestWorld world;
    world.Load(ControlScene(R"({"type": "Button"}, )"));
    ButtonClickSound& sound = world.Get<ButtonClickSound>("Control");
    sound.ClickSound = Silence("click", 0.1f);
    // Clears the reference that the scene had filled in. A missing source is an accepted setup, so
    // the press makes no sound and logs no error.
    sound.AudioSource.Reset();
    world.Frame();
    Click(world);
    EXPECT_EQ(Clicks(world), 0);
    EXPECT_EQ(Errors(world), 0);
}
} // namespace
