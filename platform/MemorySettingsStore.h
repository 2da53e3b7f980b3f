// platform/MemorySettingsStore.h — a store in memory, for tests and runs without a data directory.
#pragma once
#include <map>
#include <string>
#include <variant>

#include "platform/SettingsStore.h"

// Holds settings in the object's own map, so they vanish with it. Save stores nothing and just
// raises a counter, while the setters raise another, which lets a caller check how often settings
// were written and saved. Reading changes neither count.
class MemorySettingsStore : public SettingsStore {
public:
    bool HasKey(const std::string& key) const override { return values.contains(key); }
    int GetInt(const std::string& key, int fallback = 0) const override;
    float GetFloat(const std::string& key, float fallback = 0.0f) const override;
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void Save() override { ++saves; }
    std::vector<std::pair<std::string, std::string>> Entries() const override;

    int SaveCount() const { return saves; }
    int WriteCount() const { return writes; }

private:
    std::map<std::string, std::variant<int, float>> values;
    int saves = 0;
    int writes = 0;
};
