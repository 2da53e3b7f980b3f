// platform/MemorySettingsStore.cpp
#include "platform/MemorySettingsStore.h"

#include <sstream>

// Keeps settings in one map whose values are int or float, the last setter deciding which. A
// getter returns its fallback when the key is absent and also when the stored value has the other
// type, so a number written with SetFloat can't be read through GetInt. Setting an unchanged value
// still counts as a write.
int MemorySettingsStore::GetInt(const std::string& key, int fallback) const {
    const auto it = values.find(key);
    if (it == values.end()) {
        return fallback;
    }
    const int* i = std::get_if<int>(&it->second);
    return i ? *i : fallback;
}

float MemorySettingsStore::GetFloat(const std::string& key, float fallback) const {
    const auto it = values.find(key);
    if (it == values.end()) {
        return fallback;
    }
    const float* f = std::get_if<float>(&it->second);
    return f ? *f : fallback;
}

void MemorySettingsStore::SetInt(const std::string& key, int value) {
    values[key] = value;
    ++writes;
}

void MemorySettingsStore::SetFloat(const std::string& key, float value) {
    values[key] = value;
    ++writes;
}

std::vector<std::pair<std::string, std::string>> MemorySettingsStore::Entries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    // The map is ordered, so entries come out sorted by key.
    for (const auto& [key, value] : values) {
        std::ostringstream text;
        if (const int* i = std::get_if<int>(&value)) {
            text << *i;
        } else {
            text << std::get<float>(value);
        }
        entries.emplace_back(key, text.str());
    }
    return entries;
}
