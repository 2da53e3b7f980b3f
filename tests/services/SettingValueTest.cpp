// tests/services/SettingValueTest.cpp — the two kinds of stored value, their text, and the
// "--set KEY=VALUE" syntax of the command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "platform/services/MemorySettingsStore.h"
#include "platform/services/SettingsStore.h"

using ::testing::ElementsAre;

namespace {

// Checks how a setting travels between text and a typed value: ParseSettingAssignment turns
// "key=value" into a key and an integer or float, or into an error message, and Text() turns a
// value back into text that parses again. The later tests put such values into a
// MemorySettingsStore and look at conversion on reading, the sorted listing and the journal of
// writes. No file is involved. Most tests loop over a table and put the case at hand into the
// failure trace.
TEST(SettingAssignmentTest, ReadsAnIntegerOrAFloatWithAPoint) {
    struct Case {
        std::string text;
        std::string key;
        SettingValue value;
    };
    // The decimal point decides the kind, not the key or the size: "volume=0" is the integer 0,
    // while "volume=1." is the float 1.0. An exponent is accepted where there is a point, as in
    // "1.5e-3".
    const std::vector<Case> cases = {
        {"tutorial=0", "tutorial", SettingValue::Int(0)},
        {"highscore=-3", "highscore", SettingValue::Int(-3)},
        {"playcount=2147483647", "playcount", SettingValue::Int(INT_MAX)},
        {"volume=0.5", "volume", SettingValue::Float(0.5f)},
        {"volume=1.", "volume", SettingValue::Float(1.0f)},
        {"volume=1.0", "volume", SettingValue::Float(1.0f)},
        {"volume=0", "volume", SettingValue::Int(0)},
        {"speed=-.25", "speed", SettingValue::Float(-0.25f)},
        {"volume=1.5e-3", "volume", SettingValue::Float(0.0015f)},
        {"odd key=1", "odd key", SettingValue::Int(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const std::optional<SettingAssignment> parsed = ParseSettingAssignment(c.text, error);
        // Stops here on a failed parse, since the optional is dereferenced below.
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(parsed->key, c.key);
        EXPECT_EQ(parsed->value, c.value);
    }
}

TEST(SettingAssignmentTest, RejectsWhatIsNeitherAndSaysWhy) {
    struct Case {
        std::string text;
        std::string mentioned; // the part the message must quote
    };
    // "1e3" has no point, so it is no float, and it is no plain integer either. "1e99." has a
    // point but is too large for a float. "a=b=1" is split at the first '=', which leaves "b=1" as
    // the value. Spaces are not trimmed, so " 1" is refused.
    const std::vector<Case> cases = {
        {"tutorial", "tutorial"},
        {"=1", "=1"},
        {"tutorial=", "tutorial"},
        {"tutorial=on", "on"},
        {"playcount=1e3", "1e3"},
        {"playcount=99999999999", "99999999999"},
        {"volume=0.5x", "0.5x"},
        {"volume=1.0.0", "1.0.0"},
        {"playcount= 1", " 1"},
        {"volume=1e99.", "1e99."},
        {"a=b=1", "b=1"},
        // each key the game reads keeps to the values it can play with
        {"playcount=-5", "'playcount' is a count from 0 to 2147483647, got '-5'"},
        {"playcount=2147483648", "2147483648"},
        {"playcount=3.0", "'playcount' is a count from 0 to 2147483647, got '3.0'"},
        {"explosions=2", "'explosions' is 0 or 1, got '2'"},
        {"tutorial=-1", "'tutorial' is 0 or 1, got '-1'"},
        {"tutorial=1.0", "'tutorial' is 0 or 1, got '1.0'"},
        {"volume=1.5", "'volume' is a number from 0.0 to 1.0, got '1.5'"},
        {"volume=-.25", "'volume' is a number from 0.0 to 1.0, got '-.25'"},
        {"volume=2", "'volume' is a number from 0.0 to 1.0, got '2'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Declared inside the loop, so a message left by an earlier case cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(ParseSettingAssignment(c.text, error));
        EXPECT_THAT(error, ::testing::HasSubstr(c.mentioned));
    }
}

TEST(SettingValueTest, TextReadsBackAsTheSameValueAndKind) {
    // What "--show-settings" prints can be given back to "--set" unchanged.
    const std::vector<SettingValue> values = {
        SettingValue::Int(0),
        SettingValue::Int(-7),
        SettingValue::Int(INT_MIN),
        SettingValue::Float(1.0f),
        SettingValue::Float(0.0f),
        SettingValue::Float(0.1f),
        SettingValue::Float(-2.5f),
        SettingValue::Float(1e-7f),
        SettingValue::Float(3.4e38f),
        SettingValue::Float(16777216.0f),
        SettingValue::Float(std::numeric_limits<float>::denorm_min()),
    };
    // The key "k" has no range of its own; under "playcount" the value -7 would be refused for its
    // range. 0.1f has no exact binary form, so its text needs enough digits to come back as the
    // same float.
    for (const SettingValue& value : values) {
        SCOPED_TRACE(value.Text());
        std::string error;
        const std::optional<SettingAssignment> parsed = ParseSettingAssignment("k=" + value.Text(), error);
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(parsed->value, value);
    }
    // The ".0" is what keeps the kind: "1" would be read back as an integer.
    EXPECT_EQ(SettingValue::Float(1.0f).Text(), "1.0");
    EXPECT_EQ(SettingValue::Float(0.25f).Text(), "0.25");
    EXPECT_EQ(SettingValue::Int(1).Text(), "1");
}

TEST(SettingValueTest, ReadingTheOtherKindConverts) {
    struct Case {
        float stored;
        int asInt;
    };
    // Conversion cuts towards zero, so -2.9 gives -2, not -3. Values outside the int range stop at
    // its ends and NaN gives 0; a plain C++ cast would be undefined for these.
    const std::vector<Case> cases = {
        {2.9f, 2}, {-2.9f, -2}, {0.0f, 0}, {1e10f, INT_MAX}, {-1e10f, INT_MIN}, {std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(SettingValue::Float(c.stored).AsInt(), c.asInt);
    }
    EXPECT_EQ(SettingValue::Int(3).AsFloat(), 3.0f);
    // "--set volume=1" must not mute the game.
    MemorySettingsStore store;
    std::string error;
    // This stores the integer 1, as the text has no point. GetFloat has to convert it to 1.0.
    ApplySetting(store, *ParseSettingAssignment("volume=1", error));
    EXPECT_EQ(store.GetFloat("volume"), 1.0f);
}

TEST(SettingsListingTest, IsOneKeyValueLinePerKeySortedByKey) {
    // The keys are written out of alphabetical order, so a listing in order of insertion would
    // fail.
    MemorySettingsStore store;
    store.SetInt("tutorial", 1);
    store.SetFloat("volume", 1.0f);
    store.SetInt("explosions", 0);
    store.SetInt("playcount", 12);
    EXPECT_THAT(SettingsListing(store),
                ElementsAre("explosions=0", "playcount=12", "tutorial=1", "volume=1.0"));
}

TEST(MemorySettingsStoreTest, JournalsWritesAndSavesInOrder) {
    MemorySettingsStore store{{"playcount", SettingValue::Int(4)}};
    EXPECT_TRUE(store.Journal().empty()) << "values a store starts with were not written by this run";
    EXPECT_TRUE(store.Saved());
    EXPECT_EQ(store.GetInt("playcount"), 4);

    // A write clears the saved state until the next Save. The second write comes after the one
    // Save, so the store ends unsaved with a save count of 1.
    store.SetFloat("volume", 1.0f);
    EXPECT_FALSE(store.Saved());
    store.Save();
    store.SetInt("playcount", 5);

    EXPECT_THAT(store.Journal(), ElementsAre("volume=1.0", "save", "playcount=5"));
    EXPECT_EQ(store.SaveCount(), 1);
    EXPECT_FALSE(store.Saved());
    EXPECT_EQ(store.Find("playcount"), SettingValue::Int(5));
    // Find returns an empty optional for an absent key, which keeps "absent" apart from a stored
    // 0.
    EXPECT_FALSE(store.Find("highscore"));
}

} // namespace
