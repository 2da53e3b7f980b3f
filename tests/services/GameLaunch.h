// tests/services/GameLaunch.h — one launch of the game on a data directory: the real SQLite
// settings store there (with a record of what the game asked of it), scripted leaderboard and
// advertising clients, and the game's own scene.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeAds.h"
#include "fakes/FakeLeaderboard.h"
#include "platform/backends/sqlite/SqliteSettingsStore.h"
#include "support/TestWorld.h"

// Passes everything through to the real store and notes each write ("playcount=5") and each
// save ("save"), so a test can tell a setting written again from one left alone.
class RecordingStore final : public SettingsStore {
public:
    explicit RecordingStore(std::unique_ptr<SettingsStore> inner) : inner(std::move(inner)) {}

    bool HasKey(const std::string& key) const override { return inner->HasKey(key); }
    int GetInt(const std::string& key, int fallback = 0) const override {
        return inner->GetInt(key, fallback);
    }
    float GetFloat(const std::string& key, float fallback = 0.0f) const override {
        return inner->GetFloat(key, fallback);
    }
    void SetInt(const std::string& key, int value) override {
        journal.push_back(key + "=" + SettingValue::Int(value).Text());
        inner->SetInt(key, value);
    }
    void SetFloat(const std::string& key, float value) override {
        journal.push_back(key + "=" + SettingValue::Float(value).Text());
        inner->SetFloat(key, value);
    }
    void Save() override {
        journal.push_back("save");
        inner->Save();
    }
    std::vector<std::pair<std::string, std::string>> Entries() const override { return inner->Entries(); }

    std::vector<std::string> journal;

private:
    std::unique_ptr<SettingsStore> inner;
};

class GameLaunch {
public:
    explicit GameLaunch(const std::filesystem::path& dataDir) {
        auto recording = std::make_unique<RecordingStore>(std::make_unique<SqliteSettingsStore>(
            dataDir, [this](const std::string& line) { storeLog.push_back(line); }));
        auto fakeBoard = std::make_unique<FakeLeaderboard>();
        auto fakeAds = std::make_unique<FakeAds>();
        store = recording.get();
        leaderboard = fakeBoard.get();
        ads = fakeAds.get();
        world.engine.SetSettings(std::move(recording));
        world.engine.SetLeaderboard(std::move(fakeBoard));
        world.engine.SetAds(std::move(fakeAds));
    }

    // the scene load of a launch: every creation step, every enable step
    void Start() { world.LoadGameScene(); }
    // the normal end of the application
    void Quit() { world.engine.Shutdown(); }

    std::vector<std::string> storeLog;
    TestWorld world;
    // owned by the world's engine
    RecordingStore* store = nullptr;
    FakeLeaderboard* leaderboard = nullptr;
    FakeAds* ads = nullptr;
};

// What is on disk, read through a store of its own, as the next launch would find it.
inline std::vector<std::pair<std::string, std::string>> StoredEntries(const std::filesystem::path& dataDir) {
    return SqliteSettingsStore(dataDir, [](const std::string&) {}).Entries();
}
