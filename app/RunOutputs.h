// app/RunOutputs.h — everything a run writes besides the game's log on stdout, the same in the
// window and headless: the log file, the recording, the state dumps, the bot's game summaries,
// the path picture, the window's screenshot, the soak counts and the frame statistics. Every file is opened
// before the first frame and every write is checked.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/OutputFile.h"
#include "app/PathPicture.h"
#include "app/Recording.h"
#include "app/RunOptions.h"

class Autoplayer;
class Engine;
class EngineHost;

class RunOutputs {
public:
    // How the scene becomes a dump line; the state dump unless a test watches the calls.
    using Describe = std::function<std::string(Engine&)>;

    RunOutputs(EngineHost& engine, const RunOptions& options, Describe describe = {});

    // Opens every file the run will write; exit code 2 (with its message) when one cannot be.
    std::optional<int> Open();

    // One line of the game's log: to stdout and the log file.
    void LogLine(const std::string& text);
    // Null when the run is not recorded.
    Recording* Record() { return record ? &recording : nullptr; }
    // The window's screenshot: named before Open(), which opens it with the other files; the PNG,
    // once drawn, is written whole only when the run ends well, like the recording.
    void WantScreenshot(const std::string& file) { screenshotFile = file; }
    void TakeScreenshot(std::string png) { screenshotPng = std::move(png); }

    // Just before the frame runs: what the input holds for it and, in the window, how long it
    // lasts (headless frames all last 1/30 s and are not written down).
    void BeforeFrame(long long frame, std::optional<std::int64_t> windowTicks);
    void FocusLost(long long frame);
    // Just after the frame and the bot's look at it.
    void AfterFrame(long long frame, const Autoplayer* bot);

    // A file could not be written: the run stops at the end of this frame.
    bool Failed() const;

    // After the engine has shut down: the picture, the recording and the final dump of a run
    // that ended normally, every file completed, and the statistics. Returns the exit code: the
    // one given, or 1 when some output could not be written.
    int Finish(int exitCode);

private:
    bool WriteLine(const std::unique_ptr<OutputFile>& file, const std::string& line);
    void PrintStats() const;

    EngineHost& engine;
    const RunOptions& options;
    Describe describe;
    std::unique_ptr<OutputFile> log;
    std::unique_ptr<OutputFile> dump;
    std::unique_ptr<OutputFile> summary;
    std::unique_ptr<OutputFile> record;
    std::unique_ptr<OutputFile> picture;
    std::unique_ptr<OutputFile> screenshot;
    std::string screenshotFile;
    std::string screenshotPng;
    std::set<long long> dumpAt;
    Recording recording;
    PathPicture path;
    std::size_t gamesReported = 0;
    int loadOfFrame = 0;
    int countedLoad = 0; // the scene load whose first frame was last counted
    std::chrono::steady_clock::time_point frameStart;
    std::chrono::steady_clock::time_point wallStart;
    std::vector<double> frameMs;
    std::string stdoutError; // why stdout took no more
};
