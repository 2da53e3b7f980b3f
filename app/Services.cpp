// app/Services.cpp
#include "app/Services.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/LeaderboardTape.h"
#include "app/ReplayedLeaderboard.h"
#include "app/TapedLeaderboard.h"
#include "platform/backends/http/HttpLeaderboard.h"
#include "platform/backends/http/ServiceUrl.h"
#include "platform/backends/sqlite/LocalLeaderboard.h"
#include "platform/backends/sqlite/SqliteDatabase.h"
#include "platform/backends/sqlite/SqliteSettingsStore.h"
#include "platform/engine/Engine.h"
#include "platform/services/EmbeddedAds.h"
#include "platform/services/NullLeaderboard.h"

namespace {
// Installs a run's settings store, leaderboard and ads, and also runs the tools that show or set
// stored values without a game. Both uses share the same helpers for the data directory, the
// online service and the --set assignments, so a tool works on the same stores as the game. They
// differ when something fails: a game plays on, signed out or with a warning in its log, while a
// tool reports the trouble in its exit code.
const std::string kLeaderboard = "HighScore";
// KnownSettingsList names the keys in this order, and KnownSetting accepts these and no others.
const char* const kSettingKeys[] = {"volume", "explosions", "tutorial", "playcount", "highscore"};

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
    // One Save follows all the assignments. A run without --set does not save here at all.
    if (!options.settingsToSet.empty()) {
        store.Save();
    }
}
// The service --leaderboard-url names, when a token may be sent there; the line why not on
// stderr otherwise (the command line has refused a URL that is not one).
std::optional<HttpLeaderboardOptions> OnlineOptions(const RunOptions& options) {
    std::string error;
    const std::optional<ServiceUrl> url = ServiceUrl::Parse(options.leaderboardUrl, error);
    if (!url) {
        ToStderr("pullstar: --leaderboard-url: " + error);
        return std::nullopt;
    }
    // A URL can be well formed and still be refused here, since the player's token would travel
    // with the requests.
    if (!url->MayCarryToken()) {
        ToStderr(kPlainHttpRefusal);
        return std::nullopt;
    }
    HttpLeaderboardOptions online;
    online.url = *url;
    online.caFile = options.leaderboardCa;
    online.dataDirectory = DataDirectory(options);
    online.player = LocalPlayerName(options);
    online.shownBoard = kLeaderboard;
    return online;
}

// A service that cannot be used leaves the player signed out: nothing is reported anywhere.
std::unique_ptr<LeaderboardClient> OnlineLeaderboard(const RunOptions& options) {
    if (const std::optional<HttpLeaderboardOptions> online = OnlineOptions(options)) {
        return std::make_unique<HttpLeaderboard>(*online, ToStderr);
    }
    return std::make_unique<NullLeaderboard>();
}
} // namespace

bool KnownSetting(const std::string& key) {
    for (const char* known : kSettingKeys) {
        // The match is exact, letter case included.
        if (key == known) {
            return true;
        }
    }
    return false;
}

std::string KnownSettingsList() {
    std::string list;
    for (const char* known : kSettingKeys) {
        // The separator goes before each key but the first, giving "volume, explosions" with no
        // comma at either end. The std::string is needed because two plain character pointers
        // cannot be added.
        list += (list.empty() ? "" : ", ") + std::string(known);
    }
    return list;
}

std::filesystem::path DataDirectory(const RunOptions& options, bool make) {
    // `make` matters only for the default directory; one named in the options is returned as it
    // stands and is not created here.
    return options.dataDir.empty() ? DefaultDataDirectory(make) : std::filesystem::path(options.dataDir);
}

std::string LocalPlayerName(const RunOptions& options) {
    if (!options.player.empty()) {
        return options.player;
    }
    // The account name comes from the effective user id, then USER is tried, then a fixed name.
    // Empty names are passed over at each step, so the result is never empty. The text is copied
    // into the returned string at once, because getpwuid's record may be overwritten by a later
    // call.
    if (const passwd* user = getpwuid(geteuid()); user && user->pw_name && *user->pw_name) {
        return user->pw_name;
    }
    if (const char* name = std::getenv("USER"); name && *name) {
        return name;
    }
    return "player";
}

void InstallServices(Engine& engine, const RunOptions& options,
                     const std::shared_ptr<LeaderboardTape>& recordInto,
                     const std::shared_ptr<const LeaderboardTape>& replayFrom, const StoreWrapper& wrap) {
    const std::filesystem::path dataDir = DataDirectory(options);
    Log& log = engine.GetLog();
    // The stores may keep this function after the call returns, so it refers to the engine's own
    // log and to nothing local.
    const auto toGameLog = [&log](const std::string& line) { log.Warning(line); };

    std::unique_ptr<SettingsStore> store = std::make_unique<SqliteSettingsStore>(dataDir, toGameLog);
    // Done before the store is wrapped and handed over: the game starts with the new values, and a
    // wrapper does not see these writes.
    WriteSettings(*store, options);
    // Without a wrapper the store goes in as it is; either way the engine takes ownership.
    engine.SetSettings(wrap ? wrap(std::move(store)) : std::move(store));

    // The tape comes first in the choice, so a replay uses it even when the recorded options still
    // name an online service.
    if (replayFrom) {
        engine.SetLeaderboard(std::make_unique<ReplayedLeaderboard>(replayFrom));
    } else if (!options.leaderboardUrl.empty() && !options.offline) {
        std::unique_ptr<LeaderboardClient> online = OnlineLeaderboard(options);
        // The taping leaderboard takes over the online client and is put in only when a tape was
        // given to record into.
        engine.SetLeaderboard(recordInto ? std::make_unique<TapedLeaderboard>(std::move(online), recordInto)
                                         : std::move(online));
    } else {
        LocalLeaderboardOptions leaderboardOptions;
        leaderboardOptions.offline = options.offline;
        engine.SetLeaderboard(std::make_unique<LocalLeaderboard>(dataDir, LocalPlayerName(options), toGameLog,
                                                                 leaderboardOptions));
    }

    engine.SetAds(std::make_unique<EmbeddedAds>(options.adDelay, options.noAds));
}

bool OnlyServiceTools(const RunOptions& options) {
    const bool showing = options.showSettings || options.showLeaderboard;
    // Either listing makes this a tool run even if a game was asked for as well. --set alone is a
    // tool run, but together with a run option it also starts the game.
    return showing || (!options.settingsToSet.empty() && !options.runRequested);
}

// stdout carries only what was asked for; the stores' own messages go to stderr.
int RunServiceTools(const RunOptions& options) {
    // only --set may make the data directory; the listings only look
    const std::filesystem::path dataDir = DataDirectory(options, !options.settingsToSet.empty());
    // A game plays on in memory when a store is not a file; a tool asked to read or write it
    // cannot do its job, and says why.
    const auto notAFile = [](const char* what, const std::filesystem::path& file) {
        const std::string problem = SqliteDatabase::FileTypeProblem(file);
        if (!problem.empty()) {
            ToStderr(std::string("pullstar: ") + what + " " + problem);
        }
        return !problem.empty();
    };
    const bool settingsWanted = !options.settingsToSet.empty() || options.showSettings;
    // Both files are checked before any store is opened, so --set writes nothing when the
    // leaderboard that should be listed turns out not to be a file.
    if ((settingsWanted && notAFile("settings store", SqliteSettingsStore::FileIn(dataDir))) ||
        (options.showLeaderboard && notAFile("leaderboard", LocalLeaderboard::FileIn(dataDir)))) {
        return 1;
    }
    int exitCode = 0;
    std::vector<std::string> lines;
    if (!options.settingsToSet.empty()) {
        SqliteSettingsStore store(dataDir, ToStderr);
        WriteSettings(store, options);
        if (!store.AllStored()) {
            ToStderr("pullstar: --set: the settings could not be stored in " + dataDir.string());
            // The failure sets the exit code but does not end the tool, so a listing that was also
            // asked for is still printed.
            exitCode = 1;
        }
        if (options.showSettings) {
            // Lists from the store just written, so the output shows the new values.
            lines = SettingsListing(store);
        }
    } else if (options.showSettings) {
        const SqliteSettingsStore store(dataDir, ToStderr, SqliteSettingsStore::kDefaultBusyTimeout,
                                        SqliteDatabase::Access::Listing);
        lines = SettingsListing(store);
    }
    if (options.showLeaderboard && !options.leaderboardUrl.empty()) {
        const std::optional<HttpLeaderboardOptions> online = OnlineOptions(options);
        // No value means that the request failed or no service could be used, while an empty list
        // is a good answer with no scores. The exit code below depends on the difference.
        const std::optional<std::vector<LeaderboardRow>> rows =
            online ? HttpLeaderboard::TopTen(*online, kLeaderboard, ToStderr) : std::nullopt;
        for (const LeaderboardRow& row : rows.value_or(std::vector<LeaderboardRow>{})) {
            lines.push_back(LeaderboardRowText(row));
        }
        // A service that cannot be used gives 2, even over a 1 from --set; a failed request gives
        // 1; otherwise the earlier code stands.
        exitCode = !online ? 2 : rows ? exitCode : 1;
    } else if (options.showLeaderboard) {
        for (std::string& line : LocalLeaderboard::TopTenLines(dataDir, kLeaderboard, ToStderr)) {
            lines.push_back(std::move(line));
        }
    }
    for (const std::string& line : lines) {
        std::printf("%s\n", line.c_str());
    }
    // Most output errors show only when the buffer is flushed, while ferror remembers one from an
    // earlier printf. Both are needed to notice a listing that was cut short.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        ToStderr(std::string("pullstar: cannot write to stdout: ") + std::strerror(errno));
        // An earlier nonzero code is kept, so a 2 for an unusable service is not turned into a 1.
        exitCode = exitCode == 0 ? 1 : exitCode;
    }
    return exitCode;
}
