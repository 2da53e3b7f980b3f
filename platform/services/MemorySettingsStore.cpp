// platform/services/MemorySettingsStore.cpp
#include "platform/services/MemorySettingsStore.h"

// Keeps settings in a sorted map and a journal of the requests made on it. The getters go through
// Find and let SettingValue convert; the setters go through Write, which changes map and journal
// together. Initial values bypass Write, so they leave no journal entry.
MemorySettingsStore::MemorySettingsStore(std::initializer_list<std::pair<std::string, SettingValue>> initial)
    : values(initial.begin(), initial.end()) {}

bool MemorySettingsStore::HasKey(const std::string& key) const {
    return values.contains(key);
}

int MemorySettingsStore::GetInt(const std::string& key, int fallback) const {
    const std::optional<SettingValue> value = Find(key);
    // The fallback serves only a missing key: a stored 0 is returned as 0, and a stored 2.7 reads
    // as 2.
    return value ? value->AsInt() : fallback;
}

float MemorySettingsStore::GetFloat(const std::string& key, float fallback) const {
    const std::optional<SettingValue> value = Find(key);
    return value ? value->AsFloat() : fallback;
}

void MemorySettingsStore::SetInt(const std::string& key, int value) {
    Write(key, SettingValue::Int(value));
}

void MemorySettingsStore::SetFloat(const std::string& key, float value) {
    Write(key, SettingValue::Float(value));
}

void MemorySettingsStore::Save() {
    // Saved() looks for this exact entry at the end; a write's entry contains "=", so the two
    // cannot be confused.
    journal.push_back("save");
    ++saves;
}

std::vector<std::pair<std::string, std::string>> MemorySettingsStore::Entries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, value] : values) {
        entries.emplace_back(key, value.Text());
    }
    return entries;
}

std::optional<SettingValue> MemorySettingsStore::Find(const std::string& key) const {
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

void MemorySettingsStore::Write(const std::string& key, const SettingValue& value) {
    // Replaces the kind as well as the value.
    values[key] = value;
    journal.push_back(key + "=" + value.Text());
    ++writes;
}
