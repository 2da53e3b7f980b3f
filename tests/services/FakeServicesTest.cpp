// tests/services/FakeServicesTest.cpp — the fakes the game's tests script keep the rules of a
// real client, or those tests would pass against timings no client has.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "fakes/FakeAds.h"
#include "fakes/FakeLeaderboard.h"

using ::testing::ElementsAre;

namespace {

// Steps the scripted leaderboard and advertising clients with plain Update calls and checks when
// their callbacks fire, for which owners, and what they record. A look-up is asked with an owner
// and the callback of an Answers, which counts the replies and keeps the last record. That
// callback holds a pointer to its Answers, so the object has to outlive the requests it was given
// to.
struct Answers {
    int count = 0;
    std::optional<ScoreRecord> last;
    LeaderboardClient::ScoreCallback Callback() {
        return [this](const std::string&, std::optional<ScoreRecord> record) {
            ++count;
            last = record;
        };
    }
};

TEST(FakeLeaderboardTest, AnswersByTheScriptedUpdateOrNever) {
    struct Case {
        std::optional<int> answerAfterUpdates;
        int updates;
        bool answered;
    };
    // Tests both sides of the limit: scripted for 3, two updates leave the look-up open and the
    // third answers it. {1, 0} shows that asking alone never answers.
    const std::vector<Case> cases = {
        {1, 0, false}, {1, 1, true}, {3, 2, false}, {3, 3, true}, {std::nullopt, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "after " << c.updates << " updates");
        FakeLeaderboard client;
        client.answerAfterUpdates = c.answerAfterUpdates;
        // Too large for 32 bits, so a value narrowed on its way to the callback would fail the
        // comparison.
        client.scores["HighScore"] = 5'000'000'000;
        Handled owner;
        Answers answers;
        client.LoadLocalUserScore("HighScore", owner, answers.Callback());
        for (int i = 0; i < c.updates; ++i) {
            client.Update(i);
        }
        EXPECT_EQ(answers.count, c.answered ? 1 : 0);
        if (c.answered) {
            EXPECT_EQ(answers.last->value, 5'000'000'000);
        }
    }
}

TEST(FakeLeaderboardTest, ALateAnswerOnCueSkipsOwnersThatAreGone) {
    FakeLeaderboard client;
    // Nothing is answered by updates, so both look-ups wait until AnswerAll.
    client.answerAfterUpdates = std::nullopt;
    Answers gone;
    Answers kept;
    Handled owner;
    {
        // Dies at the closing brace with its look-up still waiting. The request stays in the count
        // of 2 and is passed over only when the answers are handed out.
        Handled handler;
        client.LoadLocalUserScore("HighScore", handler, gone.Callback());
    }
    client.LoadLocalUserScore("HighScore", owner, kept.Callback());
    EXPECT_EQ(client.WaitingLookUps(), 2);
    client.AnswerAll();
    EXPECT_EQ(gone.count, 0);
    EXPECT_EQ(kept.count, 1);
    EXPECT_FALSE(kept.last) << "no score scripted: no record";
}

TEST(FakeLeaderboardTest, SignsInOnCueFromTheNextUpdateAndKeepsTheBestReported) {
    FakeLeaderboard client;
    Handled owner;
    int signIns = 0;
    client.signInSucceeded.Subscribe(owner, [&] { ++signIns; });
    client.InitialiseRuntime();
    client.ReportScore(10, "HighScore"); // signed out: recorded as a call only
    client.SignIn();
    // SignIn only arms the event; subscribers hear it from the next Update, not from inside the
    // call.
    EXPECT_EQ(signIns, 0);
    client.Update(0);
    EXPECT_EQ(signIns, 1);
    EXPECT_TRUE(client.IsInitialised());
    client.ReportScore(30, "HighScore");
    client.ReportScore(20, "HighScore");

    EXPECT_EQ(client.scores.at("HighScore"), 30);
    EXPECT_THAT(client.reported, ElementsAre(FakeLeaderboard::Report{10, "HighScore"},
                                             FakeLeaderboard::Report{30, "HighScore"},
                                             FakeLeaderboard::Report{20, "HighScore"}));
    // SignIn is missing from the list because it is the test's cue, not a call the game makes.
    EXPECT_THAT(client.calls, ElementsAre("InitialiseRuntime", "ReportScore 10 HighScore",
                                          "ReportScore 30 HighScore", "ReportScore 20 HighScore"));
}

TEST(FakeAdsTest, IsReadyAsScriptedAndRecordsTheCalls) {
    FakeAds ads;
    ads.readyAfter = 1.2;
    ads.Initialise("1234567", true);
    std::vector<bool> polls;
    // At 30 frames a second the polls fall on frames 0, 15, 30 and 45. 1.2 s is frame 36, so the
    // fourth poll is the first to find the video ready.
    for (int frame = 0; frame <= 45; ++frame) {
        ads.Update(frame * Time::kTicksPerSecond / 30);
        if (frame % 15 == 0) {
            polls.push_back(ads.IsReady("video"));
        }
    }
    EXPECT_THAT(polls, ElementsAre(false, false, false, true));
    EXPECT_EQ(ads.readyPolls, 4);

    ads.Show("video");
    EXPECT_TRUE(ads.OverlayOpen());
    EXPECT_THAT(ads.shown, ElementsAre("video"));
    EXPECT_THAT(ads.initialisations, ElementsAre(FakeAds::Initialisation{"1234567", true}));
}

} // namespace
