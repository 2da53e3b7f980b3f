// app/Services.h — the settings store, leaderboard and advertising clients a run uses, and the
// command-line tools that read and write them without starting the game.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/RunOptions.h"

class Engine;
class LeaderboardTape;
class SettingsStore;

// Puts a store inside another (the page's, which also saves its files to the browser).
using StoreWrapper = std::function<std::unique_ptr<SettingsStore>(std::unique_ptr<SettingsStore>)>;

// Whether the game keeps a setting of that name, and the names as one readable list.
bool KnownSetting(const std::string& key);
std::string KnownSettingsList();

// --data-dir, or the user's data home (made when missing, unless only looked at).
std::filesystem::path DataDirectory(const RunOptions& options, bool make = true);
// --player, or the name the user logged in with.
std::string LocalPlayerName(const RunOptions& options);

// Puts the run's store and clients into the engine, after writing the --set values. An online
// leaderboard's answers are written to `recordInto` when given; `replayFrom` replaces the
// leaderboard with the answers of a recorded run. The store is put inside `wrap`'s when given.
void InstallServices(Engine& engine, const RunOptions& options,
                     const std::shared_ptr<LeaderboardTape>& recordInto = nullptr,
                     const std::shared_ptr<const LeaderboardTape>& replayFrom = nullptr,
                     const StoreWrapper& wrap = nullptr);

// True when the command line only asks for the service tools (--set alone, --show-settings,
// --show-leaderboard): they run instead of the game.
bool OnlyServiceTools(const RunOptions& options);
// Writes the --set values, then prints what --show-settings and --show-leaderboard ask for
// (which only read: they make and change nothing). Returns the exit code: 1 when a value could
// not be stored or stdout took no more.
int RunServiceTools(const RunOptions& options);
