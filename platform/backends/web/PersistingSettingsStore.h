// platform/backends/web/PersistingSettingsStore.h — the settings store as the page keeps it:
// every call goes to the store underneath (SQLite in the page's memory file system); every
// write also tells the page that its files have changed, so that it copies them into the
// browser's IndexedDB once the frame is over.
#pragma once
#include <functional>
#include <memory>

#include "platform/services/SettingsStore.h"

class PersistingSettingsStore final : public SettingsStore {
public:
    PersistingSettingsStore(std::unique_ptr<SettingsStore> store, std::function<void()> changed);

    bool HasKey(const std::string& key) const override { return store->HasKey(key); }
    int GetInt(const std::string& key, int fallback) const override { return store->GetInt(key, fallback); }
    float GetFloat(const std::string& key, float fallback) const override {
        return store->GetFloat(key, fallback);
    }
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void Save() override;
    std::vector<std::pair<std::string, std::string>> Entries() const override { return store->Entries(); }

private:
    std::unique_ptr<SettingsStore> store;
    std::function<void()> changed;
};
