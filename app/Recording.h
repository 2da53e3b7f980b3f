// app/Recording.h — what a run needs to be repeated exactly: the build and scene it ran, its
// seed and behaviour options, the store it started from, the screen, and every input event
// with its frame.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/LeaderboardTape.h"
#include "app/RunOptions.h"
#include "platform/core/Vector2.h"

class Engine;
class EngineHost;

// A recording that cannot be read or does not fit this build: the message says why.
class RecordingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Recording {
public:
    struct Event {
        long long frame = 0;
        bool back = false; // else a press at `at`
        Vector2 at;
    };

    std::string version;
    std::string sceneHash;
    unsigned long long seed = 0;
    std::string player;
    bool offline = false;
    double adDelay = 1.2;
    bool noAds = false;
    Vector2 screen;
    long long frames = 0;
    std::map<std::string, std::string> storeFiles; // file name → its bytes, as the run found them
    std::vector<Event> events;
    // windowed runs: each frame's real duration in ticks, and the frames before which the window
    // lost its focus (empty for headless runs, whose frames all last 1/30 s)
    std::vector<std::int64_t> frameTicks;
    std::vector<long long> focusLost;
    // what the online leaderboard told the run (none when it played on the embedded board)
    std::shared_ptr<LeaderboardTape> leaderboard;

    // A hash of the scene file's text (FNV-1a, 64 bits, in hex).
    static std::string HashOf(const std::string& text);
    // The store files of a data directory as they are now (missing files are left out).
    static std::map<std::string, std::string> ReadStore(const std::string& dataDir);
    void WriteStore(const std::string& dataDir) const;

    // Fills in the run: build, scene, seed, options, screen, and the store as it stands now.
    void Begin(const Engine& engine, const RunOptions& options, const std::string& sceneText,
               unsigned long long runSeed);
    // Takes what the engine's input holds for the coming frame.
    void Capture(EngineHost& engine, long long frame);
    void CaptureFrameTime(std::int64_t ticks) { frameTicks.push_back(ticks); }
    void CaptureFocusLoss(long long frame) { focusLost.push_back(frame); }
    // What the recorded frame lasted, and whether the window lost its focus before it.
    std::int64_t FrameTicks(long long frame) const;
    bool LostFocusBefore(long long frame) const;
    // Queues the recorded events of that frame.
    void Deliver(EngineHost& engine, long long frame) const;

    // The recording as the file holds it.
    std::string Text() const;
    // A recording's text (a JSON object) closed with the checksum over it, as the file ends.
    static std::string Sealed(const std::string& body);
    static Recording Load(const std::string& path);
    // The same from the recording's text; `path` names it in messages.
    static Recording Parse(const std::string& text, const std::string& path);
    // Refuses a recording made by another build or with another scene.
    void CheckFits(const std::string& buildVersion, const std::string& currentSceneHash) const;
    // The options the recorded run had, on top of the replay's own.
    RunOptions Apply(RunOptions options) const;

private:
    std::multimap<long long, std::size_t> byFrame;
};
