// app/RunSetup.h — what every run does before its first frame, in the window or headless: the
// seed, where the log goes, the bot, the services, the scene, and a recording's start.
#pragma once
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/InputScript.h"
#include "app/RunOptions.h"

class Autoplayer;
class Engine;
class Recording;
class SceneLoader;

class RunSetup {
public:
    RunSetup(Engine& engine, const RunOptions& options);
    ~RunSetup();
    RunSetup(const RunSetup&) = delete;
    RunSetup& operator=(const RunSetup&) = delete;

    // Gets everything ready and loads the scene; an exit code (with its message on stderr) when
    // something cannot be had. A replay is checked against the scene, a recording begun.
    std::optional<int> Prepare(const std::string& executablePath, const Recording* replay, Recording* record);

    unsigned long long Seed() const { return seed; }
    Autoplayer* Bot() const { return bot.get(); }
    const InputScript& Script() const { return script; }

private:
    void ConnectLog();

    Engine& engine;
    const RunOptions& options;
    unsigned long long seed = 0;
    std::ofstream logFile;
    std::unique_ptr<Autoplayer> bot;
    InputScript script;
    std::shared_ptr<SceneLoader> loader;
};
