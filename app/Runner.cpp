// app/Runner.cpp
#include "app/Runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <unistd.h>

#include "app/Autoplayer.h"
#include "app/InputScript.h"
#include "app/PathPicture.h"
#include "app/Recording.h"
#include "app/RunSetup.h"
#include "app/Services.h"
#include "app/WindowRunner.h"
#include "platform/engine/Engine.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/StateDump.h"

namespace {
struct TemporaryDirectory {
    std::string path;
    explicit TemporaryDirectory(std::string p) : path(std::move(p)) {}
    ~TemporaryDirectory() {
        std::error_code ignored;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ignored);
        }
    }
};

void PrintStats(const std::vector<double>& frameMs, double wallSeconds) {
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0.0 : sorted.back();
    std::fprintf(stderr, "frames: %zu\nwall time: %.3f s\nms per frame: median %.3f, max %.3f\n",
                 frameMs.size(), wallSeconds, median, worst);
}
} // namespace

int RunHeadless(const RunOptions& requested, const std::string& executablePath) {
    // a replay runs with the recorded run's options, on a temporary copy of its starting store
    RunOptions options = requested;
    std::optional<Recording> replay;
    if (!requested.replayFile.empty()) {
        try {
            replay = Recording::Load(requested.replayFile);
        } catch (const RecordingError& e) {
            std::fprintf(stderr, "pullstar: %s\n", e.what());
            return 2;
        }
        options = replay->Apply(requested);
        options.dataDir =
            (std::filesystem::temp_directory_path() / ("pullstar-replay-" + std::to_string(::getpid())))
                .string();
        std::filesystem::remove_all(options.dataDir);
        replay->WriteStore(options.dataDir);
    }
    // the replay's copy of the store goes when the run ends (after the engine has closed it)
    const TemporaryDirectory replayStore(replay ? options.dataDir : std::string());
    Engine engine;
    RunSetup setup(engine, options);
    Recording record;
    if (const std::optional<int> failed = setup.Prepare(executablePath, replay ? &*replay : nullptr,
                                                        options.recordFile.empty() ? nullptr : &record)) {
        return *failed;
    }
    Autoplayer* bot = setup.Bot();
    const InputScript& script = setup.Script();
    std::ofstream summary;
    if (!options.summaryFile.empty()) {
        summary.open(options.summaryFile, std::ios::app);
        if (!summary) {
            std::fprintf(stderr, "pullstar: cannot write the summary file %s\n", options.summaryFile.c_str());
            return 2;
        }
    }
    PathPicture picture;

    std::ofstream dump;
    if (!options.dumpFile.empty()) {
        dump.open(options.dumpFile, std::ios::app);
        if (!dump) {
            std::fprintf(stderr, "pullstar: cannot write the dump file %s\n", options.dumpFile.c_str());
            return 2;
        }
    }
    const std::set<long long> dumpAt(options.dumpFrames.begin(), options.dumpFrames.end());

    if (options.seedEachGame && (!bot || replay || !options.recordFile.empty())) {
        std::fprintf(stderr,
                     "pullstar: --seed-each-game needs --autoplay and cannot be recorded or replayed\n");
        return 2;
    }
    int countedLoad = 0; // the scene load whose first frame was last counted
    int seededLoad = engine.SceneLoadCount();

    std::vector<double> frameMs;
    const auto wallStart = std::chrono::steady_clock::now();
    try {
        while (!engine.QuitRequested() &&
               (!options.frames || engine.GetTime().FrameCount() < *options.frames)) {
            const long long frame = engine.GetTime().FrameCount() + 1;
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
            if (!options.recordFile.empty()) {
                record.Capture(engine, frame);
            }
            const int loadOfThisFrame = engine.SceneLoadCount();
            const auto start = std::chrono::steady_clock::now();
            engine.RunFrame(replay ? replay->FrameTicks(frame) : Time::kTicksPerSecond / 30);
            if (options.soakCounts && loadOfThisFrame != countedLoad) {
                countedLoad = loadOfThisFrame;
                const Scene& scene = engine.GetScene();
                std::fprintf(stderr, "soak: load %d frame %lld objects %zu components %zu\n", loadOfThisFrame,
                             frame, scene.ObjectCount(), scene.ComponentCount());
            }
            if (bot) {
                const std::size_t before = bot->Finished().size();
                bot->AfterFrame();
                for (std::size_t i = before; i < bot->Finished().size(); ++i) {
                    std::fprintf(stderr, "%s\n", bot->Finished()[i].Line().c_str());
                    if (summary) {
                        summary << bot->Finished()[i].Json() << '\n' << std::flush;
                    }
                }
            }
            if (options.seedEachGame && engine.SceneLoadCount() != seededLoad) {
                // the next game's scene has just loaded: it plays on a seed of its own
                seededLoad = engine.SceneLoadCount();
                const unsigned long long gameSeed =
                    setup.Seed() + static_cast<unsigned long long>(seededLoad - 1);
                engine.GetRandom().Seed(gameSeed);
                bot->SetSeed(gameSeed);
            }
            frameMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (!options.pathPicture.empty()) {
                picture.Observe(engine);
            }
            if (dump && dumpAt.contains(frame)) {
                dump << StateDump::Write(engine) << '\n';
            }
        }
    } catch (const InputScriptError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    } catch (const SceneError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    engine.Shutdown();
    if (!options.pathPicture.empty() && !picture.Write(options.pathPicture)) {
        return 2;
    }
    if (!options.recordFile.empty()) {
        record.frames = engine.GetTime().FrameCount();
        try {
            record.Save(options.recordFile);
        } catch (const RecordingError& e) {
            std::fprintf(stderr, "pullstar: %s\n", e.what());
            return 2;
        }
    }
    if (dump) {
        dump << StateDump::Write(engine) << '\n';
    }
    std::fflush(stdout);
    if (options.stats) {
        PrintStats(frameMs,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
    }
    return 0;
}
