// app/RunSetup.cpp
#include "app/RunSetup.h"

#include <chrono>
#include <cstdio>

#include "app/Assets.h"
#include "app/Autoplayer.h"
#include "app/GameSetup.h"
#include "app/Recording.h"
#include "app/Services.h"
#include "platform/engine/Engine.h"
#include "platform/scene/SceneLoader.h"

RunSetup::RunSetup(Engine& e, const RunOptions& o) : engine(e), options(o) {}

RunSetup::~RunSetup() = default;

void RunSetup::ConnectLog() {
    engine.GetLog().KeepLines(false);
    engine.GetLog().SetSink([this](const Log::Line& line) {
        std::fwrite(line.text.data(), 1, line.text.size(), stdout);
        std::fputc('\n', stdout);
        if (logFile) {
            logFile << line.text << '\n';
        }
        if (bot) {
            bot->OnLogLine(line.text);
        }
    });
}

std::optional<int> RunSetup::Prepare(const std::string& executablePath, const Recording* replay,
                                     Recording* record) {
    if (options.seed) {
        seed = *options.seed;
    } else {
        seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::fprintf(stderr, "seed: %llu\n", seed);
    }
    engine.GetRandom().Seed(seed);
    if (!options.logFile.empty()) {
        logFile.open(options.logFile);
        if (!logFile) {
            std::fprintf(stderr, "pullstar: cannot write the log file %s\n", options.logFile.c_str());
            return 2;
        }
    }
    if (options.autoplay) {
        bot = std::make_unique<Autoplayer>(engine, seed, options.games);
    }
    ConnectLog();

    const std::string assets = FindAssetsDir(executablePath, options.assets);
    const std::string scenePath = options.scene.empty() ? assets + "/scenes/game.json" : options.scene;
    try {
        if (!options.inputScript.empty()) {
            script = InputScript::Load(options.inputScript);
        }
        InstallServices(engine, options);
        loader = SetUpGame(engine, scenePath, assets);
        if (replay) {
            replay->CheckFits(PULLSTAR_VERSION, Recording::HashOf(loader->Text()));
        }
        if (record) {
            record->Begin(engine, options, loader->Text(), seed);
        }
        engine.LoadSceneNow(0);
    } catch (const RecordingError& e) {
        std::fprintf(stderr, "pullstar: %s\n", e.what());
        return 2;
    } catch (const SceneError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    } catch (const InputScriptError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "pullstar: %s\n", e.what());
        return 2;
    }
    return std::nullopt;
}
