// tests/services/LocalLeaderboardTest.cpp — the embedded leaderboard on a real leaderboard.db:
// sign-in, when answers come, what the board keeps, and its screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/backends/sqlite/LocalLeaderboard.h"
#include "platform/core/Time.h"
#include "services/ServicesTestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

constexpr std::int64_t kFrame = Time::kTicksPerSecond / 30;

// What a look-up's callback was given.
struct Answer {
    std::string board;
    std::optional<ScoreRecord> record;
};

class LocalLeaderboardTest : public ::testing::Test {
protected:
    std::unique_ptr<LocalLeaderboard> Make(const std::string& player, LocalLeaderboardOptions options = {}) {
        return std::make_unique<LocalLeaderboard>(dir.Path(), player, log.Sink(), options);
    }
    // A client whose user is signed in, as a few frames after launch.
    std::unique_ptr<LocalLeaderboard> SignedIn(const std::string& player) {
        auto client = Make(player);
        client->InitialiseRuntime();
        for (int i = 0; i < 60 && !client->IsInitialised(); ++i) {
            Frame(*client);
        }
        EXPECT_TRUE(client->IsInitialised());
        return client;
    }
    void Frame(LeaderboardClient& client) { client.Update(now += kFrame); }
    void Frames(LeaderboardClient& client, int count) {
        for (int i = 0; i < count; ++i) {
            Frame(client);
        }
    }
    // Asks for the user's score on `board` and runs frames until the answer comes (or a second).
    std::optional<Answer> LookUp(LeaderboardClient& client, const std::string& board = "HighScore") {
        std::optional<Answer> answer;
        client.LoadLocalUserScore(board, owner, [&](const std::string& b, std::optional<ScoreRecord> r) {
            answer = Answer{b, r};
        });
        for (int i = 0; i < 30 && !answer; ++i) {
            Frame(client);
        }
        return answer;
    }

    TempDirectory dir;
    CapturedLog log;
    Handled owner;
    std::int64_t now = 0; // real time in ticks
};

// --- sign-in ---

TEST_F(LocalLeaderboardTest, SignsInByItselfAMomentAfterTheRuntimeIsInitialised) {
    const auto client = Make("alice", {.signInDelay = 0.5});
    int signIns = 0;
    client->signInSucceeded.Subscribe(owner, [&] { ++signIns; });
    EXPECT_FALSE(client->IsRuntimeInitialised());

    client->InitialiseRuntime();
    EXPECT_TRUE(client->IsRuntimeInitialised());
    EXPECT_FALSE(client->IsInitialised()) << "signing in takes a moment";
    Frames(*client, 15); // 0.5 s after the first frame that followed the call
    EXPECT_FALSE(client->IsInitialised());
    Frame(*client);
    EXPECT_TRUE(client->IsInitialised());
    EXPECT_EQ(signIns, 1);

    client->InitialiseRuntime(); // the next scene load asks again
    Frames(*client, 60);
    EXPECT_EQ(signIns, 1);
}

TEST_F(LocalLeaderboardTest, TheSignInNotificationComesFromALaterUpdateEvenWithNoDelay) {
    const auto client = Make("alice", {.signInDelay = 0.0});
    bool signedInDuringCall = false;
    client->signInSucceeded.Subscribe(owner, [&] { signedInDuringCall = true; });
    client->InitialiseRuntime();
    EXPECT_FALSE(signedInDuringCall);
    Frame(*client); // may be the same frame the call was made in
    EXPECT_FALSE(client->IsInitialised());
    Frame(*client);
    EXPECT_TRUE(client->IsInitialised());
}

TEST_F(LocalLeaderboardTest, ASubscriptionEndsWhenItsSubscriberIsDestroyed) {
    const auto client = Make("alice");
    int heard = 0;
    {
        Handled handler; // a handler of the scene that is reloaded before the sign-in
        client->signInSucceeded.Subscribe(handler, [&] { ++heard; });
        client->InitialiseRuntime();
    }
    Frames(*client, 30);
    EXPECT_TRUE(client->IsInitialised());
    EXPECT_EQ(heard, 0);
}

TEST_F(LocalLeaderboardTest, OfflineNeverSignsInNeverAnswersAndLeavesNoFile) {
    const auto client = Make("alice", {.offline = true});
    int signIns = 0;
    client->signInSucceeded.Subscribe(owner, [&] { ++signIns; });
    client->InitialiseRuntime();
    Frames(*client, 300);
    EXPECT_TRUE(client->IsRuntimeInitialised());
    EXPECT_FALSE(client->IsInitialised());
    EXPECT_EQ(signIns, 0);

    EXPECT_FALSE(LookUp(*client)) << "a signed-out request is never answered";
    client->ReportScore(10, "HighScore");
    client->ShowLeaderboardUI();
    EXPECT_FALSE(client->OverlayOpen());
    EXPECT_FALSE(std::filesystem::exists(LocalLeaderboard::FileIn(dir.Path())));
    EXPECT_THAT(log.lines, IsEmpty());
}

// --- look-ups ---

TEST_F(LocalLeaderboardTest, AnAnswerComesFromALaterUpdateNeverFromTheRequest) {
    const auto client = SignedIn("alice");
    int answers = 0;
    std::optional<Answer> answer;
    client->LoadLocalUserScore("HighScore", owner,
                               [&](const std::string& board, std::optional<ScoreRecord> r) {
                                   ++answers;
                                   answer = Answer{board, r};
                               });
    EXPECT_EQ(answers, 0);
    Frame(*client); // possibly the frame that asked
    EXPECT_EQ(answers, 0);
    Frame(*client);
    ASSERT_EQ(answers, 1);
    EXPECT_EQ(answer->board, "HighScore");
    EXPECT_FALSE(answer->record) << "no record when the user has no score";
    Frames(*client, 30);
    EXPECT_EQ(answers, 1);
}

TEST_F(LocalLeaderboardTest, ARequestMadeByACallbackIsAnsweredInALaterUpdate) {
    // The game asks again from the sign-in notification; the answers must not come in a burst.
    const auto client = SignedIn("alice");
    std::vector<std::int64_t> answeredAt;
    std::function<void(const std::string&, std::optional<ScoreRecord>)> again;
    again = [&](const std::string&, std::optional<ScoreRecord>) {
        answeredAt.push_back(now);
        if (answeredAt.size() < 3) {
            client->LoadLocalUserScore("HighScore", owner, again);
        }
    };
    client->LoadLocalUserScore("HighScore", owner, again);
    Frames(*client, 20);
    ASSERT_THAT(answeredAt, SizeIs(3));
    EXPECT_LT(answeredAt[0], answeredAt[1]);
    EXPECT_LT(answeredAt[1], answeredAt[2]);
}

TEST_F(LocalLeaderboardTest, NoCallbackReachesAnOwnerThatIsGone) {
    const auto client = SignedIn("alice");
    client->ReportScore(40, "HighScore");
    auto handler = std::make_unique<Handled>();
    bool goneCalled = false;
    std::optional<Answer> kept;
    client->LoadLocalUserScore("HighScore", *handler,
                               [&](const std::string&, std::optional<ScoreRecord>) { goneCalled = true; });
    client->LoadLocalUserScore("HighScore", owner, [&](const std::string& b, std::optional<ScoreRecord> r) {
        kept = Answer{b, r};
    });
    handler.reset();  // the scene was reloaded while the request was out
    Handled newcomer; // may take the freed slot; must not receive the old answer
    Frames(*client, 5);
    EXPECT_FALSE(goneCalled);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->record->value, 40);
}

TEST_F(LocalLeaderboardTest, TheBoardKeepsEachUsersBestAcrossRuns) {
    {
        const auto alice = SignedIn("alice");
        const auto bob = SignedIn("bob");
        for (const std::int64_t score : {50, 120, 80}) {
            alice->ReportScore(score, "HighScore");
        }
        bob->ReportScore(100, "HighScore");
        alice->ReportScore(7, "Other"); // another board keeps its own
    }
    SignedIn("alice")->ReportScore(60, "HighScore"); // a worse game in a later run
    const auto alice = SignedIn("alice");
    const auto bob = SignedIn("bob");
    const std::optional<Answer> mine = LookUp(*alice);
    ASSERT_TRUE(mine && mine->record);
    EXPECT_EQ(mine->record->value, 120);
    EXPECT_EQ(mine->record->rank, 1);
    const std::optional<Answer> his = LookUp(*bob);
    ASSERT_TRUE(his && his->record);
    EXPECT_EQ(his->record->value, 100);
    EXPECT_EQ(his->record->rank, 2);
    EXPECT_EQ(LookUp(*alice, "Other")->record->value, 7);
    EXPECT_FALSE(LookUp(*bob, "Other")->record);
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(LocalLeaderboardTest, ScoresAndNamesAreKeptExactly) {
    const std::string name = "O'Brien\"); DROP TABLE scores; --";
    const std::vector<std::int64_t> scores = {5'000'000'000, INT64_MAX, -3};
    {
        const auto client = SignedIn(name);
        for (const std::int64_t score : scores) {
            client->ReportScore(score, "board " + std::to_string(score));
        }
    }
    const auto client = SignedIn(name);
    for (const std::int64_t score : scores) {
        SCOPED_TRACE(score);
        const std::optional<Answer> answer = LookUp(*client, "board " + std::to_string(score));
        ASSERT_TRUE(answer && answer->record);
        EXPECT_EQ(answer->record->value, score);
        EXPECT_EQ(answer->record->player, name);
    }
}

TEST_F(LocalLeaderboardTest, AnEmptyPlayerNameStillMakesAUser) {
    const auto client = SignedIn("");
    client->ReportScore(3, "HighScore");
    EXPECT_THAT(LocalLeaderboard::TopTenLines(dir.Path(), "HighScore", log.Sink()),
                ElementsAre("1 player 3"));
}

// --- the screen and the listing ---

TEST_F(LocalLeaderboardTest, TheScreenShowsTheTopTenAndTheUsersOwnRank) {
    // Twelve local users, the twelfth the one at the screen; two share a score.
    for (int i = 1; i <= 11; ++i) {
        SignedIn("user" + std::to_string(i))->ReportScore(i == 11 ? 1000 : 100 * i, "HighScore");
    }
    const auto me = SignedIn("me");
    me->ReportScore(50, "HighScore");
    EXPECT_FALSE(me->OverlayOpen());

    me->ShowLeaderboardUI();
    ASSERT_TRUE(me->OverlayOpen());
    const LeaderboardScreen screen = me->OverlayContent();
    EXPECT_EQ(screen.title, "HighScore");
    ASSERT_THAT(screen.top, SizeIs(10));
    EXPECT_EQ(screen.top[0].player, "user10") << "at equal scores, who got there first";
    EXPECT_EQ(screen.top[1].player, "user11");
    EXPECT_EQ(screen.top[9].player, "user2");
    for (std::size_t i = 0; i < screen.top.size(); ++i) {
        EXPECT_EQ(screen.top[i].rank, static_cast<std::int64_t>(i) + 1);
    }
    ASSERT_TRUE(screen.user);
    EXPECT_EQ(screen.user->rank, 12);
    EXPECT_EQ(screen.user->score, 50);

    const std::vector<std::string> lines = me->OverlayLines();
    ASSERT_THAT(lines, SizeIs(12));
    EXPECT_EQ(lines[0], "HighScore");
    EXPECT_EQ(lines[1], "1 user10 1000");
    EXPECT_EQ(lines[11], "You: 12 me 50");
}

TEST_F(LocalLeaderboardTest, ATapOrTheBackKeyClosesTheScreen) {
    const auto client = SignedIn("alice");
    client->ShowLeaderboardUI();
    ASSERT_TRUE(client->OverlayOpen());
    EXPECT_EQ(client->OverlayLines().back(), "You: no score yet");
    client->OverlayPress();
    EXPECT_FALSE(client->OverlayOpen());
    client->ShowLeaderboardUI();
    client->OverlayBack();
    EXPECT_FALSE(client->OverlayOpen());
}

TEST_F(LocalLeaderboardTest, TheListingPrintsTheTopTenOneLineEach) {
    for (int i = 1; i <= 12; ++i) {
        SignedIn("p" + std::to_string(i))->ReportScore(i, "HighScore");
    }
    SignedIn("name with\nbreak")->ReportScore(100, "HighScore");
    const std::vector<std::string> lines = LocalLeaderboard::TopTenLines(dir.Path(), "HighScore", log.Sink());
    ASSERT_THAT(lines, SizeIs(10));
    EXPECT_EQ(lines[0], "1 name with?break 100");
    EXPECT_EQ(lines[1], "2 p12 12");
    EXPECT_EQ(lines[9], "10 p4 4");
    EXPECT_THAT(LocalLeaderboard::TopTenLines(dir.Path(), "Other", log.Sink()), IsEmpty());
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(LocalLeaderboardTest, TheListingOfAFileWithNoScoresListsNothingAndLeavesItAsItWas) {
    struct Case {
        std::string name;
        std::optional<std::string> contents; // nothing: no file
        std::size_t logLines;
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt, 0},
        {"empty file", "", 0},
        {"damaged file", "not a database at all", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory data;
        CapturedLog listingLog;
        const std::filesystem::path file = LocalLeaderboard::FileIn(data.Path());
        if (c.contents) {
            WriteFile(file, *c.contents);
        }
        EXPECT_THAT(LocalLeaderboard::TopTenLines(data.Path(), "HighScore", listingLog.Sink()), IsEmpty());
        ASSERT_THAT(listingLog.lines, SizeIs(c.logLines));
        if (c.logLines > 0) {
            EXPECT_THAT(listingLog.lines[0], HasSubstr(file.string()));
        }
        EXPECT_EQ(std::filesystem::exists(file), c.contents.has_value());
        if (c.contents) {
            EXPECT_THAT(data.Names(), ElementsAre("leaderboard.db"));
            EXPECT_EQ(ReadFile(file), *c.contents);
        }
    }
}

// --- files it did not expect ---

TEST_F(LocalLeaderboardTest, ADamagedFileIsSetAsideAtSignInAndAFreshBoardStarts) {
    WriteFile(LocalLeaderboard::FileIn(dir.Path()), "scores: alice 120");
    const auto client = SignedIn("alice");
    ASSERT_THAT(log.lines, SizeIs(1));
    EXPECT_THAT(log.lines[0], HasSubstr("set aside as"));
    EXPECT_FALSE(LookUp(*client)->record);
    client->ReportScore(9, "HighScore");
    EXPECT_EQ(LookUp(*client)->record->value, 9);
    EXPECT_THAT(dir.Names(), ::testing::Contains(::testing::StartsWith("leaderboard.damaged-")));
}

TEST_F(LocalLeaderboardTest, AnUnwritableBoardLogsOneLineAndKeepsThisRunsBest) {
    SignedIn("alice")->ReportScore(30, "HighScore");
    if (!RunAsUnprivileged(dir.Path(), [&] {
            std::filesystem::permissions(dir.Path(), std::filesystem::perms(0555));
            std::filesystem::permissions(LocalLeaderboard::FileIn(dir.Path()), std::filesystem::perms(0444));
            const auto client = SignedIn("alice");
            EXPECT_EQ(LookUp(*client)->record->value, 30);
            client->ReportScore(45, "HighScore");
            client->ReportScore(20, "HighScore");
            EXPECT_EQ(LookUp(*client)->record->value, 45);
            std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
            EXPECT_THAT(log.lines, SizeIs(1));
        })) {
        return;
    }
}

} // namespace
