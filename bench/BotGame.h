// bench/BotGame.h — one whole game of the bot headless, as `pullstar --headless --autoplay --games
// 1` plays it: an engine with the run's own services on a data directory of its own (tmpfs where
// there is one), the game loaded (its sounds synthesised afresh), and the bot playing from the
// menu to the end of the frame that reloads the scene. The benchmarks that play whole games share
// it, so they time the same game.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/Assets.h"
#include "app/Autoplayer.h"
#include "app/GameSetup.h"
#include "app/RunOptions.h"
#include "app/Services.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/engine/EngineHost.h"

namespace bench {

struct BotGame {
    long long frames = 0; // frames at 1/30 s, launch to reload
    int score = 0;
};

// `options` gives the run's settings and leaderboard (the data directory and player are the
// game's own); `runFrame` runs each frame of play, to time it.
inline BotGame PlayBotGame(unsigned long long seed, RunOptions options,
                           const std::function<void(EngineHost&)>& runFrame = {}) {
    std::string pattern =
        (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::string("/tmp")) +
        "/pullstar-bench-XXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern.data());
    BotGame game;
    {
        EngineHost engine{MakeBulletBackend()};
        engine.GetRandom().Seed(seed);
        engine.GetLog().KeepLines(false);
        options.dataDir = dir.string();
        options.player = "bench";
        options.settingsToSet.insert(options.settingsToSet.begin(), "tutorial=0");
        InstallServices(engine, options);
        const std::string assets = FindAssetsDir("", "");
        const auto loader = SetUpGame(engine, assets + "/scenes/game.json", assets);
        Autoplayer bot(engine, seed, 1);
        engine.GetLog().SetSink([&bot](const Log::Line& line) { bot.OnLogLine(line.text); });
        engine.LoadSceneNow(0);
        while (!engine.QuitRequested()) {
            bot.BeforeFrame();
            if (runFrame) {
                runFrame(engine);
            } else {
                engine.RunFrame();
            }
            bot.AfterFrame();
        }
        engine.Shutdown();
        game.frames = engine.GetTime().FrameCount();
        game.score = bot.Finished().empty() ? 0 : bot.Finished().front().score;
    }
    std::filesystem::remove_all(dir);
    return game;
}

} // namespace bench
