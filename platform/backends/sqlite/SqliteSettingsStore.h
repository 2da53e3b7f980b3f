// platform/backends/sqlite/SqliteSettingsStore.h — the settings store of a real run: settings.db
// in the data directory.
//
// Every write is its own transaction in WAL mode, so it survives the process being killed once
// the call returns; Save() also checkpoints the log into the database file and syncs it, so what
// was written survives a power cut. The store never throws and never stops the game: a damaged
// file is set aside and replaced, a busy one is waited for, an unwritable one leaves the game
// playing with what it holds in memory (see SqliteDatabase.h).
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/sqlite/SqliteDatabase.h"
#include "platform/services/SettingsStore.h"

class SqliteSettingsStore : public SettingsStore {
public:
    using LogSink = std::function<void(const std::string&)>;
    // How long a write waits for another instance of the game to finish its own.
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{2000};

    // Opens dataDirectory/settings.db, making the directory and the file when missing. Every
    // problem with the file is one line on `log`. A store opened for Listing only reads: it
    // makes nothing, sets nothing aside and writes nothing.
    SqliteSettingsStore(const std::filesystem::path& dataDirectory, LogSink log,
                        std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout,
                        SqliteDatabase::Access access = SqliteDatabase::Access::Game);
    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    // SettingsStore
    bool HasKey(const std::string& key) const override;
    int GetInt(const std::string& key, int fallback = 0) const override;
    float GetFloat(const std::string& key, float fallback = 0.0f) const override;
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void Save() override;
    std::vector<std::pair<std::string, std::string>> Entries() const override;

    static std::filesystem::path FileIn(const std::filesystem::path& dataDirectory);
    // Whether every value written has reached the file (a tool that writes checks it).
    bool AllStored() const { return unsaved.empty(); }

private:
    std::optional<SettingValue> Find(const std::string& key) const;
    void Write(const std::string& key, const SettingValue& value);
    void Sync();
    bool FileIsCurrent() const;

    std::unique_ptr<SqliteDatabase> database;
    // What this run knows. Reads ask the file first, so another instance's writes are seen,
    // and refresh this copy; it answers alone when the file cannot be read.
    mutable std::map<std::string, SettingValue> values;
    // Keys whose latest value has not reached the file yet (busy, unwritable).
    std::set<std::string> unsaved;
    int seenEpoch = 0;
};

// Where the game keeps its files unless told otherwise: $XDG_DATA_HOME/pullstar, or
// ~/.local/share/pullstar when that is unset or not absolute. Made when missing, unless only
// looked at.
std::filesystem::path DefaultDataDirectory(bool make = true);
