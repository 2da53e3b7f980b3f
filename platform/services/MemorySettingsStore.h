// platform/services/MemorySettingsStore.h — a settings store that lives in memory and keeps a journal of
// what was asked of it, for tests and for runs that must leave no file behind.
#pragma once
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/SettingsStore.h"

class MemorySettingsStore : public SettingsStore {
public:
    MemorySettingsStore() = default;
    // Starts with these values and an empty journal, like a store left by an earlier run.
    MemorySettingsStore(std::initializer_list<std::pair<std::string, SettingValue>> initial);

    // SettingsStore
    bool HasKey(const std::string& key) const override;
    int GetInt(const std::string& key, int fallback = 0) const override;
    float GetFloat(const std::string& key, float fallback = 0.0f) const override;
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void Save() override;
    std::vector<std::pair<std::string, std::string>> Entries() const override;

    // what tests read
    std::optional<SettingValue> Find(const std::string& key) const;
    // Every write as "key=value" and every save as "save", in the order they were asked for.
    const std::vector<std::string>& Journal() const { return journal; }
    int SaveCount() const { return saves; }
    // True when no write came after the last save (a store with no writes counts as saved).
    bool Saved() const { return !journal.empty() ? journal.back() == "save" : true; }

private:
    void Write(const std::string& key, const SettingValue& value);

    std::map<std::string, SettingValue> values;
    std::vector<std::string> journal;
    int saves = 0;
    int writes = 0;
};
