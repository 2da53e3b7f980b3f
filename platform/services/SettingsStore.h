// platform/services/SettingsStore.h — the persistent key-value store: integers and floats under string keys.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual bool HasKey(const std::string& key) const = 0;
    // A missing key reads as the fallback (0 or 0.0 unless given). A key holding the other kind
    // reads converted (an integer as a float, a float as its integer part), so a value given as
    // "--set volume=1" still reads as 1.0.
    virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
    virtual float GetFloat(const std::string& key, float fallback = 0.0f) const = 0;
    // Every write is durable against the process being killed once it returns.
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    // Makes every write so far durable, also against a power cut.
    virtual void Save() = 0;
    // Every key with its value as text, sorted by key ("volume", "1.0").
    virtual std::vector<std::pair<std::string, std::string>> Entries() const = 0;
};

// One stored value: an integer or a float, as it was written.
struct SettingValue {
    enum class Kind { Int, Float };

    Kind kind = Kind::Int;
    int intValue = 0;
    float floatValue = 0.0f;

    static SettingValue Int(int value) { return {Kind::Int, value, 0.0f}; }
    static SettingValue Float(float value) { return {Kind::Float, 0, value}; }

    bool IsFloat() const { return kind == Kind::Float; }
    // The conversions the store's getters apply.
    int AsInt() const;
    float AsFloat() const;
    // Integers in decimal; floats always with a point ("1.0", "0.25"), so the text reads back as
    // the same kind through ParseSettingAssignment.
    std::string Text() const;

    bool operator==(const SettingValue&) const = default;
};

// --- the command line: "--set KEY=VALUE" ---

struct SettingAssignment {
    std::string key;
    SettingValue value;
};

// Reads "KEY=VALUE": the value is an integer, or a float when it has a point. On a malformed
// text returns nothing and says what was wrong in `error`.
std::optional<SettingAssignment> ParseSettingAssignment(std::string_view text, std::string& error);
void ApplySetting(SettingsStore& store, const SettingAssignment& assignment);
// The "key=value" lines of "--show-settings", sorted by key.
std::vector<std::string> SettingsListing(const SettingsStore& store);
