// app/Runner.cpp
#include "app/Runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>

#include "app/Assets.h"
#include "app/Autoplayer.h"
#include "app/GameSetup.h"
#include "app/InputScript.h"
#include "app/Services.h"
#include "platform/Engine.h"
#include "platform/SceneLoader.h"
#include "platform/StateDump.h"

namespace {
unsigned long long ClockSeed() {
    return static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
}

void PrintStats(const std::vector<double>& frameMs, double wallSeconds) {
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0.0 : sorted.back();
    std::fprintf(stderr, "frames: %zu\nwall time: %.3f s\nms per frame: median %.3f, max %.3f\n",
                 frameMs.size(), wallSeconds, median, worst);
}
} // namespace

int RunHeadless(const RunOptions& options, const std::string& executablePath) {
    const std::string assets = FindAssetsDir(executablePath, options.assets);
    const std::string scenePath = options.scene.empty() ? assets + "/scenes/game.json" : options.scene;

    Engine engine;
    unsigned long long seed = 0;
    if (options.seed) {
        seed = *options.seed;
    } else {
        seed = ClockSeed();
        std::fprintf(stderr, "seed: %llu\n", seed);
    }
    engine.GetRandom().Seed(seed);

    std::ofstream logFile;
    if (!options.logFile.empty()) {
        logFile.open(options.logFile);
        if (!logFile) {
            std::fprintf(stderr, "pullstar: cannot write the log file %s\n", options.logFile.c_str());
            return 2;
        }
    }
    std::unique_ptr<Autoplayer> bot;
    if (options.autoplay) {
        bot = std::make_unique<Autoplayer>(engine, seed, options.games);
    }
    std::ofstream summary;
    if (!options.summaryFile.empty()) {
        summary.open(options.summaryFile, std::ios::app);
        if (!summary) {
            std::fprintf(stderr, "pullstar: cannot write the summary file %s\n", options.summaryFile.c_str());
            return 2;
        }
    }
    engine.GetLog().KeepLines(false);
    engine.GetLog().SetSink([&logFile, &bot](const Log::Line& line) {
        std::fwrite(line.text.data(), 1, line.text.size(), stdout);
        std::fputc('\n', stdout);
        if (logFile) {
            logFile << line.text << '\n';
        }
        if (bot) {
            bot->OnLogLine(line.text);
        }
    });

    InputScript script;
    std::shared_ptr<SceneLoader> loader;
    try {
        if (!options.inputScript.empty()) {
            script = InputScript::Load(options.inputScript);
        }
        InstallServices(engine, options);
        loader = SetUpGame(engine, scenePath, assets);
        engine.LoadSceneNow(0);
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

    std::ofstream dump;
    if (!options.dumpFile.empty()) {
        dump.open(options.dumpFile, std::ios::app);
        if (!dump) {
            std::fprintf(stderr, "pullstar: cannot write the dump file %s\n", options.dumpFile.c_str());
            return 2;
        }
    }
    const std::set<long long> dumpAt(options.dumpFrames.begin(), options.dumpFrames.end());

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
            const auto start = std::chrono::steady_clock::now();
            engine.RunFrame();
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
            frameMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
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
