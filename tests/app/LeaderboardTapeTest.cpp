// tests/app/LeaderboardTapeTest.cpp — a leaderboard's answers taped as a run goes and played back:
// the game, calling the same way, is told the same things at the same updates, and a tape that
// went through a recording file reads back as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/LeaderboardTape.h"
#include "app/Recording.h"
#include "app/ReplayedLeaderboard.h"
#include "app/TapedLeaderboard.h"
#include "fakes/FakeLeaderboard.h"
#include "platform/core/Time.h"

namespace {

// Plays the game's side against a client: asks for the score at launch and at every sign-in,
// opens the screen at update 8 and closes it at 11, and writes down what it was told and when.
std::vector<std::string> GameAgainst(LeaderboardClient& client, bool dropSecondOwner) {
    std::vector<std::string> told;
    int updates = 0;
    auto owner = std::make_unique<Handled>();
    auto second = std::make_unique<Handled>();
    const auto ask = [&](const Handled& who) {
        client.LoadLocalUserScore("HighScore", who,
                                  [&](const std::string& board, std::optional<ScoreRecord> r) {
                                      told.push_back(std::to_string(updates) + " answer " + board + " " +
                                                     (r ? std::to_string(r->value) : std::string("none")));
                                  });
    };
    client.signInSucceeded.Subscribe(*owner, [&] {
        told.push_back(std::to_string(updates) + " signed in " + (client.IsInitialised() ? "yes" : "no"));
        ask(*owner);
        ask(*second);
    });
    client.InitialiseRuntime();
    ask(*owner); // before the sign-in
    for (updates = 1; updates <= 14; ++updates) {
        if (updates == 8) {
            client.ShowLeaderboardUI();
            told.push_back("8 screen " + std::string(client.OverlayOpen() ? "open " : "shut ") +
                           std::to_string(client.OverlayContent().top.size()));
        }
        if (updates == 11) {
            client.OverlayPress();
        }
        if (updates == 5 && dropSecondOwner) {
            second.reset();
        }
        client.Update(updates * Time::kTicksPerSecond / 30);
        told.push_back(std::to_string(updates) + (client.IsInitialised() ? " in" : " out") +
                       (client.OverlayOpen() ? " open" : ""));
    }
    return told;
}

TEST(LeaderboardTapeTest, AReplayTellsTheGameWhatTheRecordedRunWasToldWhenItWasTold) {
    for (const bool dropSecondOwner : {false, true}) {
        SCOPED_TRACE(dropSecondOwner ? "an owner gone before its answer" : "every owner there");
        auto fake = std::make_unique<FakeLeaderboard>();
        fake->signInAfterUpdates = 3;
        fake->answerAfterUpdates = 4;
        fake->scores["HighScore"] = 5000000000;
        fake->screen.top = {{1, "ann", 5000000000}, {2, "bob\nby", 3}};
        fake->screen.user = LeaderboardRow{1, "ann", 5000000000};
        const auto tape = std::make_shared<LeaderboardTape>();
        TapedLeaderboard taped(std::move(fake), tape);
        const std::vector<std::string> live = GameAgainst(taped, dropSecondOwner);
        ASSERT_THAT(live, ::testing::Contains("3 signed in yes"));
        ASSERT_THAT(live, ::testing::Contains("6 answer HighScore 5000000000"));

        // through a recording's text and back
        const LeaderboardTape reread = LeaderboardTape::FromJson(tape->ToJson(), "test");
        ReplayedLeaderboard replayed(std::make_shared<const LeaderboardTape>(reread));
        EXPECT_EQ(GameAgainst(replayed, dropSecondOwner), live);
        EXPECT_TRUE(LeaderboardTape::Same(replayed.OverlayContent(), taped.OverlayContent()));
    }
}

TEST(LeaderboardTapeTest, ATapeThatIsNotOneIsARecordingError) {
    for (const std::string text :
         {R"({"entries": [{"updates": 1}]})", R"({"entries": [{"updates": 1, "at": "now",
                                    "kind": "signedIn", "signedIn": true}]})",
          R"([1, 2])", R"({"entries": [{"updates": "x", "at": "update", "kind": "overlay"}]})"}) {
        SCOPED_TRACE(text);
        try {
            LeaderboardTape::FromJson(text, "rec.json");
            ADD_FAILURE() << "read as a tape";
        } catch (const RecordingError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("rec.json: the recorded leaderboard answers cannot be read: ", 0), 0u)
                << message;
            EXPECT_EQ(message.find("json.exception"), std::string::npos) << "the JSON library's own code";
        }
    }
}

} // namespace
