// app/RunOutputs.cpp
#include "app/RunOutputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "app/Autoplayer.h"
#include "platform/engine/EngineHost.h"
#include "platform/scene/StateDump.h"

// Takes a run's outputs through their life: Open opens the files, BeforeFrame and AfterFrame
// bracket each frame, and Finish writes what is known only at the end and completes or abandons
// each file. A null file pointer means that the output was not asked for, so the code that writes
// a file tests its pointer. Write errors are not thrown but kept, in stdoutError or in the file
// itself, until Failed or Finish looks at them. The options are held by reference and must outlive
// this object, while the frames to dump are copied here, so they must be final by now.
RunOutputs::RunOutputs(EngineHost& e, const RunOptions& o, Describe d)
    : engine(e), options(o), describe(d ? std::move(d) : Describe(StateDump::Write)),
      dumpAt(o.dumpFrames.begin(), o.dumpFrames.end()) {}

std::optional<int> RunOutputs::Open() {
    using Mode = OutputFile::Mode;
    struct Wanted {
        const std::string& path;
        Mode mode;
        const char* what;
        std::unique_ptr<OutputFile>& file;
    };
    // Each row refers to the member it fills, so assigning w.file in the loop sets that member. An
    // empty path leaves its member null.
    const Wanted wanted[] = {{options.logFile, Mode::Replace, "the log file", log},
                             {options.dumpFile, Mode::Append, "the dump file", dump},
                             {options.summaryFile, Mode::Append, "the summary file", summary},
                             {options.recordFile, Mode::Replace, "the recording", record},
                             {options.pathPicture, Mode::Replace, "the picture", picture},
                             {screenshotFile, Mode::Replace, "the screenshot", screenshot}};
    // Tested before the loop, so a build that cannot draw refuses the run before it has opened or
    // replaced any file.
    if (!options.pathPicture.empty() && !PathPicture::CanDraw()) {
        std::fprintf(stderr,
                     "pullstar: --path-png: this build draws no pictures (it was built without the window "
                     "backends)\n");
        return 2;
    }
    for (const Wanted& w : wanted) {
        if (w.path.empty()) {
            continue;
        }
        std::string error;
        w.file = OutputFile::Open(w.path, w.mode, w.what, error);
        if (!w.file) {
            std::fprintf(stderr, "pullstar: %s\n", error.c_str());
            return 2;
        }
    }
    // Wall time starts here, before RunSetup::Prepare loads the scene, so the load is part of it.
    wallStart = std::chrono::steady_clock::now();
    return std::nullopt;
}

void RunOutputs::LogLine(const std::string& text) {
    // After the first failure stdout is not tried again and the first reason is kept. The log file
    // still gets its line, and Failed reports the trouble to the frame loop.
    if (stdoutError.empty() && (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
                                std::fputc('\n', stdout) == EOF)) {
        stdoutError = std::strerror(errno);
    }
    if (log) {
        WriteLine(log, text);
    }
}

bool RunOutputs::WriteLine(const std::unique_ptr<OutputFile>& file, const std::string& line) {
    return file->Write(line + '\n');
}

void RunOutputs::BeforeFrame(long long frame, std::optional<std::int64_t> windowTicks) {
    if (record) {
        recording.Capture(engine, frame);
        if (windowTicks) {
            recording.CaptureFrameTime(*windowTicks);
        }
    }
    // Read before the frame runs, so AfterFrame knows which load the frame began on even if the
    // count rises during it.
    loadOfFrame = engine.SceneLoadCount();
    // Taken last, so the work of capturing the input is not counted in the frame's time.
    frameStart = std::chrono::steady_clock::now();
}

void RunOutputs::FocusLost(long long frame) {
    if (record) {
        recording.CaptureFocusLoss(frame);
    }
}

void RunOutputs::AfterFrame(long long frame, const Autoplayer* bot) {
    // True once for each load. If a scene loads during frame 100, that frame still carries the old
    // number, and frame 101 is the one that is counted.
    if (options.soakCounts && loadOfFrame != countedLoad) {
        countedLoad = loadOfFrame;
        const Scene& scene = engine.GetScene();
        std::fprintf(stderr, "soak: load %d frame %lld objects %zu components %zu\n", loadOfFrame, frame,
                     scene.ObjectCount(), scene.ComponentCount());
    }
    // gamesReported lasts from frame to frame, so a finished game is reported once, and several
    // that end in the same frame are all reported.
    for (; bot && gamesReported < bot->Finished().size(); ++gamesReported) {
        const GameSummary& game = bot->Finished()[gamesReported];
        std::fprintf(stderr, "%s\n", game.Line().c_str());
        if (summary) {
            WriteLine(summary, game.Json());
        }
    }
    // The time runs from the end of BeforeFrame to this point: it includes the bot's look and the
    // lines printed above, but not the picture and dump work below.
    frameMs.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count());
    if (picture) {
        path.Observe(engine);
    }
    // A dump file with no frames listed gets just the final dump, from Finish.
    if (dump && dumpAt.contains(frame)) {
        WriteLine(dump, describe(engine));
    }
}

bool RunOutputs::Failed() const {
    if (!stdoutError.empty()) {
        return true;
    }
    for (const auto* file : {&log, &dump, &summary, &record, &picture, &screenshot}) {
        if (*file && (*file)->Failed()) {
            return true;
        }
    }
    return false;
}

int RunOutputs::Finish(int exitCode) {
    // The last log lines may still sit in the buffer, so a full disk or closed pipe can show up
    // only now. It must be known before the next test decides whether the run ended well.
    if (std::fflush(stdout) != 0 && stdoutError.empty()) {
        stdoutError = std::strerror(errno);
    }
    if (exitCode == 0 && !Failed()) {
        if (picture) {
            std::string png;
            if (path.Draw(png)) {
                picture->Write(png);
            } else {
                // The 2 set here also makes the loop below abandon the recording and the
                // screenshot, although they are still written to first.
                exitCode = 2;
            }
        }
        if (screenshot) {
            screenshot->Write(screenshotPng);
        }
        if (record) {
            // The length is known only now. It is set before Text() so that the written recording
            // carries it.
            recording.frames = engine.GetTime().FrameCount();
            record->Write(recording.Text());
        }
        if (dump) {
            WriteLine(dump, describe(engine));
        }
    }
    // Asked a second time because the writes just above can fail too. A code that is already
    // nonzero is kept.
    if (exitCode == 0 && Failed()) {
        exitCode = 1;
    }
    if (!stdoutError.empty()) {
        std::fprintf(stderr, "pullstar: cannot write the log to stdout: %s\n", stdoutError.c_str());
    }
    // the log and the appended lines are completed first: a run that failed in any way leaves no
    // recording or picture behind, which would claim a whole run
    for (auto* file : {&log, &dump, &summary, &record, &picture, &screenshot}) {
        if (!*file) {
            continue;
        }
        // The three whole files stand last in the array, so an earlier failure reaches them: if
        // the dump fails to finish, exitCode goes from 0 to 1 and the recording, picture and
        // screenshot after it are abandoned.
        const bool whole = file == &record || file == &picture || file == &screenshot;
        if (whole && exitCode != 0) {
            (*file)->Abandon();
        } else {
            (*file)->Finish();
        }
        if ((*file)->Failed()) {
            std::fprintf(stderr, "pullstar: %s\n", (*file)->Error().c_str());
            exitCode = exitCode == 0 ? 1 : exitCode;
        }
    }
    if (options.stats) {
        PrintStats();
    }
    return exitCode;
}

void RunOutputs::PrintStats() const {
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    // With an even count this is the upper of the two middle values: for 4 frames it is index 2,
    // the third smallest. A run without frames prints zeros.
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0.0 : sorted.back();
    // A browser's clock ticks in tenths of a millisecond, too coarse for one frame's median; the
    // mean of many frames is still true to it.
    const double mean =
        sorted.empty() ? 0.0 : std::accumulate(sorted.begin(), sorted.end(), 0.0) / double(sorted.size());
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::fprintf(stderr, "frames: %zu\nwall time: %.3f s\nms per frame: median %.3f, max %.3f, mean %.4f\n",
                 frameMs.size(), wallSeconds, median, worst, mean);
}
