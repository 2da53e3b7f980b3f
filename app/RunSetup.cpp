// app/RunSetup.cpp
#include "app/RunSetup.h"

#include <chrono>
#include <cstdio>

#include "app/Assets.h"
#include "app/Autoplayer.h"
#include "app/GameSetup.h"
#include "app/Recording.h"
#include "app/RunOutputs.h"
#include "app/ScratchDataDirectory.h"
#include "app/Services.h"
#include "platform/engine/EngineHost.h"
#include "platform/scene/SceneLoader.h"

// Brings a run from its options to a loaded scene. The two static steps need no engine and come
// first, since one can refuse the run and the other can change the data directory that the
// services will open. Prepare then does the rest in a fixed order, and AfterFrame goes on from the
// seed and the load count that Prepare left. The engine and the options are held by reference, so
// both must outlive this object.
RunSetup::RunSetup(EngineHost& e, const RunOptions& o) : engine(e), options(o) {}

// Defined here because the header only declares Autoplayer, and its unique_ptr needs the full type
// to delete it.
RunSetup::~RunSetup() = default;

std::optional<int> RunSetup::RefuseCombination(const RunOptions& options, bool windowed) {
    if (options.seedEachGame &&
        (!options.autoplay || !options.replayFile.empty() || !options.recordFile.empty())) {
        std::fprintf(stderr,
                     "pullstar: --seed-each-game needs --autoplay and cannot be recorded or replayed\n");
        return 2;
    }
    if (windowed && !options.replayFile.empty()) {
        std::fprintf(stderr, "pullstar: --replay runs without a window: add --headless\n");
        return 2;
    }
    return std::nullopt;
}

void RunSetup::KeepBotOffTheUsersStore(RunOptions& options, std::unique_ptr<ScratchDataDirectory>& scratch) {
    // A replay has already set dataDir to its own scratch directory by the time RunHeadless calls
    // this, so its recorded store is left in place.
    if (!options.autoplay || !options.dataDir.empty()) {
        return;
    }
    scratch = std::make_unique<ScratchDataDirectory>("bot");
    if (scratch->Path().empty()) {
        return; // no temporary directory: the store cannot be opened and the game plays in memory
    }
    options.dataDir = scratch->Path();
    std::fprintf(stderr,
                 "pullstar: the bot plays on a temporary data directory, not your own (--data-dir DIR keeps "
                 "its games)\n");
}

void RunSetup::AfterFrame() {
    if (options.seedEachGame && engine.SceneLoadCount() != seededLoad) {
        // the next game's scene has just loaded: it plays on a seed of its own
        seededLoad = engine.SceneLoadCount();
        // Prepare noted the first load, so the first game keeps the base seed. With seed 100 and
        // the first scene as load 1, load 2 plays on 100 + 1 = 101. The seed member itself stays
        // at 100.
        const unsigned long long gameSeed = seed + static_cast<unsigned long long>(seededLoad - 1);
        engine.GetRandom().Seed(gameSeed);
        if (bot) {
            bot->SetSeed(gameSeed);
        }
    }
}

void RunSetup::ConnectLog(RunOutputs& outputs) {
    engine.GetLog().KeepLines(false);
    engine.GetLog().SetSink([this, &outputs](const Log::Line& line) {
        outputs.LogLine(line.text);
        // The bot is looked up for each line, so a run without one just passes its lines on to the
        // outputs.
        if (bot) {
            bot->OnLogLine(line.text);
        }
    });
}

std::optional<int> RunSetup::Prepare(const std::string& executablePath, const Recording* replay,
                                     RunOutputs& outputs) {
    if (options.seed) {
        seed = *options.seed;
    } else {
        seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        // Printed so that the run can be repeated by giving this number as its seed.
        std::fprintf(stderr, "seed: %llu\n", seed);
    }
    engine.GetRandom().Seed(seed);
    // Opened before the log is connected and the stores are touched: the first game log line
    // already has its file, and a path that cannot be opened stops the run early.
    if (const std::optional<int> failed = outputs.Open()) {
        return failed;
    }
    if (options.autoplay) {
        bot = std::make_unique<Autoplayer>(engine, seed, options.games);
    }
    ConnectLog(outputs);

    try {
        assets = FindAssetsDir(executablePath, options.assets);
        const std::string scenePath = options.scene.empty() ? assets + "/scenes/game.json" : options.scene;
        if (!options.inputScript.empty()) {
            script = InputScript::Load(options.inputScript);
        }
        Recording* const recording = outputs.Record();
        if (recording && !options.leaderboardUrl.empty() && !options.offline) {
            // The tape is shared, because the leaderboard installed below gets it while the
            // recording keeps hold of it. It must therefore exist before InstallServices. Without
            // an online service the pointer is left as it was.
            recording->leaderboard = std::make_shared<LeaderboardTape>();
        }
        InstallServices(engine, options, recording ? recording->leaderboard : nullptr,
                        replay ? replay->leaderboard : nullptr, wrapStore);
        loader = SetUpGame(engine, scenePath, assets);
        if (replay) {
            // Checked against this build's version and the scene's text before the scene loads, so
            // a recording that does not fit never starts to play.
            replay->CheckFits(PULLSTAR_VERSION, Recording::HashOf(loader->Text()));
        }
        if (Recording* record = outputs.Record()) {
            // Begun after the services are installed and before the scene loads, so the engine it
            // is given has its settings store but has not started the game.
            record->Begin(engine, options, loader->Text(), seed);
        }
        engine.LoadSceneNow(0);
        // Marks this load as already seeded. Otherwise AfterFrame would seed the first game again
        // after its first frame.
        seededLoad = engine.SceneLoadCount();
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
        // This general handler stays last: placed higher, it would catch any of the types above
        // that derive from std::runtime_error and change their message.
        std::fprintf(stderr, "pullstar: %s\n", e.what());
        return 2;
    }
    return std::nullopt;
}
