// platform/backends/web/PersistingSettingsStore.cpp
#include "platform/backends/web/PersistingSettingsStore.h"

// Forwards each write to the wrapped store and only then calls the callback, which must not be
// empty, since calling an empty std::function throws std::bad_function_call.
PersistingSettingsStore::PersistingSettingsStore(std::unique_ptr<SettingsStore> s, std::function<void()> c)
    : store(std::move(s)), changed(std::move(c)) {}

void PersistingSettingsStore::SetInt(const std::string& key, int value) {
    store->SetInt(key, value);
    changed();
}

void PersistingSettingsStore::SetFloat(const std::string& key, float value) {
    store->SetFloat(key, value);
    changed();
}

void PersistingSettingsStore::Save() {
    store->Save();
    changed();
}
