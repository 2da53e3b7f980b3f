// app/Services.cpp
#include "app/Services.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backends/sqlite/LocalLeaderboard.h"
#include "platform/backends/sqlite/SqliteSettingsStore.h"
#include "platform/engine/Engine.h"
#include "platform/services/EmbeddedAds.h"

namespace {
const std::string kLeaderboard = "HighScore";

void ToStderr(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The command line has checked every assignment already; one that fails here is skipped.
void WriteSettings(SettingsStore& store, const RunOptions& options) {
    for (const std::string& text : options.settingsToSet) {
        std::string error;
        if (const auto assignment = ParseSettingAssignment(text, error)) {
            ApplySetting(store, *assignment);
        } else {
            ToStderr("pullstar: --set " + text + ": " + error);
        }
    }
    if (!options.settingsToSet.empty()) {
        store.Save();
    }
}
} // namespace

std::filesystem::path DataDirectory(const RunOptions& options) {
    return options.dataDir.empty() ? DefaultDataDirectory() : std::filesystem::path(options.dataDir);
}

std::string LocalPlayerName(const RunOptions& options) {
    if (!options.player.empty()) {
        return options.player;
    }
    if (const passwd* user = getpwuid(geteuid()); user && user->pw_name && *user->pw_name) {
        return user->pw_name;
    }
    if (const char* name = std::getenv("USER"); name && *name) {
        return name;
    }
    return "player";
}

void InstallServices(Engine& engine, const RunOptions& options) {
    const std::filesystem::path dataDir = DataDirectory(options);
    Log& log = engine.GetLog();
    const auto toGameLog = [&log](const std::string& line) { log.Warning(line); };

    auto store = std::make_unique<SqliteSettingsStore>(dataDir, toGameLog);
    WriteSettings(*store, options);
    engine.SetSettings(std::move(store));

    LocalLeaderboardOptions leaderboardOptions;
    leaderboardOptions.offline = options.offline;
    engine.SetLeaderboard(
        std::make_unique<LocalLeaderboard>(dataDir, LocalPlayerName(options), toGameLog, leaderboardOptions));

    engine.SetAds(std::make_unique<EmbeddedAds>(options.adDelay, options.noAds));
}

bool OnlyServiceTools(const RunOptions& options) {
    const bool showing = options.showSettings || options.showLeaderboard;
    return showing || (!options.settingsToSet.empty() && !options.runRequested);
}

// stdout carries only what was asked for; the stores' own messages go to stderr.
int RunServiceTools(const RunOptions& options) {
    const std::filesystem::path dataDir = DataDirectory(options);
    if (!options.settingsToSet.empty() || options.showSettings) {
        SqliteSettingsStore store(dataDir, ToStderr);
        WriteSettings(store, options);
        if (options.showSettings) {
            for (const std::string& line : SettingsListing(store)) {
                std::printf("%s\n", line.c_str());
            }
        }
    }
    if (options.showLeaderboard) {
        for (const std::string& line : LocalLeaderboard::TopTenLines(dataDir, kLeaderboard, ToStderr)) {
            std::printf("%s\n", line.c_str());
        }
    }
    std::fflush(stdout);
    return 0;
}
