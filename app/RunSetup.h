// app/RunSetup.h — what every run does before its first frame, in the window or headless: the
// options it may combine, the data directory, the seed, where the log goes, the bot, the
// services, the scene, and a recording's start; and each game's own seed as its scene loads.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/InputScript.h"
#include "app/RunOptions.h"
#include "app/Services.h"

class Autoplayer;
class EngineHost;
class Recording;
class RunOutputs;
class SceneLoader;
class ScratchDataDirectory;

class RunSetup {
public:
    RunSetup(EngineHost& engine, const RunOptions& options);
    ~RunSetup();
    RunSetup(const RunSetup&) = delete;
    RunSetup& operator=(const RunSetup&) = delete;

    // Options that do not go together, or not in this kind of run: exit code 2 with its message.
    static std::optional<int> RefuseCombination(const RunOptions& options, bool windowed);
    // A bot run without --data-dir plays on a scratch directory (and says so on stderr), so its
    // games are never counted in the player's own store. `scratch` must outlive the engine.
    static void KeepBotOffTheUsersStore(RunOptions& options, std::unique_ptr<ScratchDataDirectory>& scratch);

    // Gets everything ready and loads the scene; an exit code (with its message on stderr) when
    // something cannot be had. Every output is opened first; a replay is checked against the
    // scene, a recording begun.
    std::optional<int> Prepare(const std::string& executablePath, const Recording* replay,
                               RunOutputs& outputs);
    // After each frame: a run that seeds each game afresh seeds the one whose scene just loaded.
    void AfterFrame();

    // The store the run gets is put inside this first (before Prepare).
    void WrapStore(StoreWrapper wrapper) { wrapStore = std::move(wrapper); }

    unsigned long long Seed() const { return seed; }
    Autoplayer* Bot() const { return bot.get(); }
    const InputScript& Script() const { return script; }
    const std::string& AssetsDir() const { return assets; }

private:
    void ConnectLog(RunOutputs& outputs);

    EngineHost& engine;
    const RunOptions& options;
    unsigned long long seed = 0;
    int seededLoad = 0;
    std::unique_ptr<Autoplayer> bot;
    InputScript script;
    std::shared_ptr<SceneLoader> loader;
    std::string assets;
    StoreWrapper wrapStore;
};
