// tests/app/PageOptionsTest.cpp — the browser page's address read as the command line's options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/PageOptions.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Feeds query strings to PageOptions::Parse and checks where each pair ends up: in the run options
// shared with the command line, in the page's own switches, in the settings to set, or as a
// message when refused. Parsing works on text alone, so no browser is needed. The leading question
// mark may be there or not. Scripted, derived from the parsed result, also decides whether burst
// is accepted.
TEST(PageOptionsTest, ReadsTheHeadlessOptionsThatMakeSenseInAPage) {
    const PageOptions page = PageOptions::Parse(
        "?seed=42&frames=900&autoplay=1&games=2&offline=1&no-ads=1&ad-delay=0.5&player=Ann+Lee&stats=1"
        "&leaderboard-url=https%3A%2F%2Fscores.example%3A8443%2Fpullstar&burst=1");
    EXPECT_THAT(page.messages, IsEmpty());
    EXPECT_EQ(page.run.seed, 42u);
    EXPECT_EQ(page.run.frames, 900);
    EXPECT_TRUE(page.run.autoplay);
    EXPECT_EQ(page.run.games, 2);
    EXPECT_TRUE(page.run.offline);
    EXPECT_TRUE(page.run.noAds);
    EXPECT_DOUBLE_EQ(page.run.adDelay, 0.5);
    EXPECT_EQ(page.run.player, "Ann Lee");
    EXPECT_TRUE(page.run.stats);
    EXPECT_EQ(page.run.leaderboardUrl, "https://scores.example:8443/pullstar");
    EXPECT_TRUE(page.burst);
    // Not named in the query, so this is the default; only draw=0 turns it off.
    EXPECT_TRUE(page.draw);
}

TEST(PageOptionsTest, APageWithoutAPlayerNameSignsInAsPlayer) {
    // An empty value counts as no name, just like a missing one.
    for (const char* query : {"", "?seed=3", "?player="}) {
        EXPECT_EQ(PageOptions::Parse(query).run.player, "player") << query;
    }
}

TEST(PageOptionsTest, AnInputScriptComesDecodedAndOtherPairsAreSettings) {
    const PageOptions page =
        PageOptions::Parse("input=10%20press%20PlayButton%0A75+tap+640+360%0A&tutorial=0&volume=0.25&draw=0");
    EXPECT_EQ(page.inputScriptText, "10 press PlayButton\n75 tap 640 360\n");
    // The decoded text is kept apart in inputScriptText; the run's own field only has to be
    // non-empty to say that there is a script.
    EXPECT_FALSE(page.run.inputScript.empty());
    EXPECT_THAT(page.run.settingsToSet, ElementsAre("tutorial=0", "volume=0.25"));
    EXPECT_FALSE(page.draw);
    EXPECT_TRUE(page.Scripted());
}

TEST(PageOptionsTest, OnlyFramesInputOrTheBotMakeAPageScripted) {
    struct Case {
        const char* query;
        bool scripted;
    };
    // For frames the presence counts, not the value, so even 0 makes the page scripted, while
    // autoplay=0 is the same as leaving it out.
    const Case cases[] = {
        {"", false},           {"?seed=3&offline=1", false}, {"?frames=0", true},
        {"?autoplay=1", true}, {"?autoplay=0", false},       {"?input=1+back", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageOptions::Parse(c.query).Scripted(), c.scripted) << c.query;
    }
}

TEST(PageOptionsTest, RefusesBadValuesByNameAndKeepsTheRest) {
    struct Case {
        const char* query;
        const char* named; // what the message must mention
    };
    // Covers bad numbers, text left after a number, an empty name and options a page does not
    // offer. A plain burst=1 is refused here, though the first test accepts it next to frames and
    // autoplay.
    const Case cases[] = {
        {"seed=-1", "seed"},
        {"seed=12abc", "12abc"},
        {"frames=-5", "frames"},
        {"games=0", "games"},
        {"autoplay=yes", "yes"},
        {"ad-delay=-1", "ad-delay"},
        {"ad-delay=soon", "soon"},
        {"volume=loud", "loud"},
        {"=3", "''"},
        {"dump=state.json", "dump="}, // a page keeps no files
        {"leaderboard-ca=ca.pem", "leaderboard-ca="},
        {"burst=1", "burst"}, // a played page keeps to the display's frames
        {"burst=often", "often"},
    };
    for (const Case& c : cases) {
        // A good pair follows the bad one, so a parser that stopped at the first error would miss
        // seed 9. After a bad seed it also shows that a later one still counts.
        const PageOptions page = PageOptions::Parse(std::string(c.query) + "&seed=9");
        ASSERT_EQ(page.messages.size(), 1u) << c.query;
        EXPECT_THAT(page.messages[0], HasSubstr(c.named)) << c.query;
        EXPECT_EQ(page.run.seed, 9u) << c.query;
        // A refused pair must not slip through as an ordinary setting.
        EXPECT_THAT(page.run.settingsToSet, IsEmpty()) << c.query;
    }
}

TEST(PageOptionsTest, DecodesPercentEscapesAndPlusButLeavesStrayPercents) {
    // Decoding is a single pass: %2B gives a plus that stays a plus, while a bare one becomes a
    // space.
    EXPECT_EQ(DecodeQueryComponent("a%20b+c%2Bd"), "a b c+d");
    EXPECT_EQ(DecodeQueryComponent("100%"), "100%");
    // Neither a percent before non-hex letters nor one with a single digit is an escape, so both
    // stay as typed.
    EXPECT_EQ(DecodeQueryComponent("%zz%4"), "%zz%4");
    // Lower-case hex digits work too, and bytes above 0x7f come through unchanged.
    EXPECT_EQ(DecodeQueryComponent("%e2%98%85"), "\xe2\x98\x85");
}

} // namespace
