// app/Runner.cpp
#include "app/Runner.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "app/Autoplayer.h"
#include "app/InputScript.h"
#include "app/Recording.h"
#include "app/RunOutputs.h"
#include "app/RunSetup.h"
#include "app/ScratchDataDirectory.h"
#include "app/StopSignals.h"
#include "app/WindowRunner.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/engine/EngineHost.h"
#include "platform/scene/SceneLoader.h"

namespace {
// A replay runs with the recorded run's options, on a scratch copy of its starting store.
std::optional<int> LoadReplay(RunOptions& options, std::optional<Recording>& replay,
                              std::unique_ptr<ScratchDataDirectory>& store) {
    try {
        replay = Recording::Load(options.replayFile);
    } catch (const RecordingError& e) {
        std::fprintf(stderr, "pullstar: %s\n", e.what());
        return 2;
    }
    // Apply replaces the whole options value, so the scratch path has to be set after it.
    options = replay->Apply(options);
    store = std::make_unique<ScratchDataDirectory>("replay");
    // Going on with an empty path would be wrong here: DataDirectory reads an empty dataDir as the
    // default directory, and the replay would play on the player's own store.
    if (store->Path().empty()) {
        std::fprintf(stderr, "pullstar: no temporary directory to replay the recorded store in\n");
        return 2;
    }
    options.dataDir = store->Path();
    // Written before Prepare opens the settings store in this directory.
    replay->WriteStore(options.dataDir);
    return std::nullopt;
}

// The frames of one headless run, each 1/30 s (or as recorded).
int PlayHeadless(EngineHost& engine, RunSetup& setup, RunOutputs& outputs, const RunOptions& options,
                 const Recording* replay) {
    Autoplayer* bot = setup.Bot();
    const InputScript& script = setup.Script();
    try {
        // The reasons to stop are looked at between frames, so a frame in progress is completed
        // first. With a limit of 3 and a count that starts at 0, frames 1, 2 and 3 run.
        while (!engine.QuitRequested() &&
               (!options.frames || engine.GetTime().FrameCount() < *options.frames) &&
               !StopSignals::Caught() && !outputs.Failed()) {
            // FrameCount tells the frames already run, so the one about to run has the next
            // number. Script, recording and dumps all use this number.
            const long long frame = engine.GetTime().FrameCount() + 1;
            // Script, bot and replay hand in their input before outputs.BeforeFrame, which
            // captures it for a recording. Input given later would be missing there.
            script.Deliver(engine, frame);
            if (bot) {
                bot->BeforeFrame();
            }
            if (replay) {
                if (replay->LostFocusBefore(frame)) {
                    PauseForBackground(engine); // as the window did when it went to the background
                }
                replay->Deliver(engine, frame);
            }
            outputs.BeforeFrame(frame, std::nullopt);
            engine.RunFrame(replay ? replay->FrameTicks(frame) : Time::kTicksPerSecond / 30);
            if (bot) {
                // The bot looks at the frame before the outputs do, because outputs.AfterFrame
                // reads the bot's list of finished games.
                bot->AfterFrame();
            }
            outputs.AfterFrame(frame, bot);
            // Comes last, so a scene loaded during this frame has its own seed before the next
            // frame runs.
            setup.AfterFrame();
        }
    } catch (const InputScriptError& e) {
        // Pushes out the buffered log first, so that the error message follows it when both
        // streams go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    } catch (const SceneError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
} // namespace

// Plays one run from refusal to exit code. A replay is loaded first because it changes the options
// that everything after it reads. The locals are declared in the order of their lifetimes: setup
// and outputs refer to the engine and the options, so they are made after them and go before them.
int RunHeadless(const RunOptions& requested, const std::string& executablePath) {
    if (const std::optional<int> refused = RunSetup::RefuseCombination(requested, false)) {
        return *refused;
    }
    RunOptions options = requested;
    std::optional<Recording> replay;
    // the scratch store goes when the run ends, after the engine has closed it
    std::unique_ptr<ScratchDataDirectory> scratch;
    if (!requested.replayFile.empty()) {
        if (const std::optional<int> failed = LoadReplay(options, replay, scratch)) {
            return *failed;
        }
    }
    // Runs after LoadReplay, so the directory of a replay counts as given. One scratch variable is
    // therefore enough for both uses.
    RunSetup::KeepBotOffTheUsersStore(options, scratch);
    const StopSignals signals;
    EngineHost engine{MakeBulletBackend()};
    RunOutputs outputs(engine, options);
    RunSetup setup(engine, options);
    if (const std::optional<int> failed =
            setup.Prepare(executablePath, replay ? &*replay : nullptr, outputs)) {
        return *failed;
    }
    const int played = PlayHeadless(engine, setup, outputs, options, replay ? &*replay : nullptr);
    // A normal run shuts the engine down before Finish, so lines logged during shutdown still
    // reach the log file before it is completed. After an error, Finish gets the nonzero code and
    // abandons the whole-run files.
    if (played == 0) {
        engine.Shutdown();
    }
    return StopSignals::ExitCode(outputs.Finish(played));
}
