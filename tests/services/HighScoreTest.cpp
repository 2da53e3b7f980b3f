// tests/services/HighScoreTest.cpp — the high score between the leaderboard, the game's end and
// the menu's label, against a scripted leaderboard client: late answers, none, and values wider
// than the game's 32 bits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "game/flow/GameManager.h"
#include "game/goals/ScoreManager.h"
#include "game/services/GameServicesHandler.h"
#include "game/services/GetHighScore.h"
#include "platform/backends/sqlite/LocalLeaderboard.h"
#include "platform/ui/Text.h"
#include "services/GameLaunch.h"
#include "services/ServicesTestSupport.h"

using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

using Report = FakeLeaderboard::Report;

// Follows one number through whole launches of the game. The board's answer goes to the handler,
// and a change there reaches the menu's label and the stored "highscore"; a finished game sends
// its points the other way, through EndGame to the handler and on to the board. The fake board is
// scripted before Start, because the look-up is asked while the scene is created. Tests with
// several cases build a launch of their own for each, and the last test runs the flow on the local
// leaderboard over several launches.
class HighScoreTest : public ::testing::Test {
protected:
    // The launch is prepared but not started, so a test can still change the script: signed in,
    // with 120 on the board, is only the usual beginning.
    void SetUp() override {
        board().signedIn = true;
        board().scores["HighScore"] = 120;
    }
    FakeLeaderboard& board() { return *launch.leaderboard; }
    TestWorld& world() { return launch.world; }
    // Looked up afresh at each call, because the end of a game replaces the scene and a reference
    // kept from before would point to a freed handler.
    GameServicesHandler& Handler() { return world().Get<GameServicesHandler>("GameManager"); }
    std::string Label() { return world().Get<Text>("HighScoreLabel").text; }
    int Count(const std::string& line) { return world().LogCount(line); }
    // the game ends with these points and the next scene starts
    void EndGameWith(int points) {
        world().Get<ScoreManager>("GameManager").SetCurrentPoints(points);
        world().Get<GameManager>("GameManager").EndGame();
        // Gives the new scene time to come up, so its handler has asked the board for itself by
        // the time this returns.
        world().Frames(2);
    }

    // Declared before the launch, which is built from its path and is destroyed first.
    TempDirectory dir;
    GameLaunch launch{dir.Path()};
};

TEST_F(HighScoreTest, TheLabelSaysNotLoadedUntilTheLeaderboardAnswers) {
    // Leaves three frames in which the unanswered state can be seen; the fourth brings the 120.
    board().answerAfterUpdates = 4;
    launch.Start();
    EXPECT_TRUE(world().Logged("Initialising runtime manger"));
    EXPECT_THAT(board().calls, ElementsAre("InitialiseRuntime", "LoadLocalUserScore HighScore"))
        << "asked for at creation, before any frame";
    world().Frames(3);
    EXPECT_EQ(Label(), "Highscore\nnot loaded");
    EXPECT_TRUE(world().Logged("GSH high score == -1"));
    EXPECT_TRUE(world().Logged("SH high score == -1"));
    // -1 is the handler's value for a score it does not know, and the label turns it into "not
    // loaded".
    EXPECT_EQ(Handler().HighScore(), -1);

    world().Frame();
    EXPECT_EQ(Label(), "Highscore\n120");
    EXPECT_EQ(Handler().HighScore(), 120);
    EXPECT_TRUE(world().Logged("Your score is: 120"));
    EXPECT_TRUE(world().Logged("On high score changed"));
    EXPECT_TRUE(world().Logged("StorageHandler: GSHHighScoreChangeHanlder called with: 120"));
    EXPECT_EQ(launch.store->GetInt("highscore"), 120);
}

TEST_F(HighScoreTest, WithoutAnAnswerOrARecordNothingIsKnown) {
    struct Case {
        const char* name;
        std::optional<int> answerAfterUpdates;
        bool hasRecord;
        const char* logged; // or nullptr
    };
    for (const Case c :
         {Case{"never answered", std::nullopt, true, nullptr},
          Case{"no record", 1, false, "You don't have any score reported to leaderboard HighScore"}}) {
        SCOPED_TRACE(c.name);
        // A directory for each case keeps the HasKey check honest: a "highscore" stored by another
        // launch would otherwise still be there.
        TempDirectory caseDir;
        GameLaunch quiet(caseDir.Path());
        quiet.leaderboard->signedIn = true;
        quiet.leaderboard->answerAfterUpdates = c.answerAfterUpdates;
        if (c.hasRecord) {
            quiet.leaderboard->scores["HighScore"] = 50;
        }
        quiet.Start();
        quiet.world.Seconds(5);
        EXPECT_EQ(quiet.world.Get<Text>("HighScoreLabel").text, "Highscore\nnot loaded");
        EXPECT_EQ(quiet.world.Get<GameServicesHandler>("GameManager").HighScore(), -1);
        EXPECT_FALSE(quiet.store->HasKey("highscore"));
        EXPECT_FALSE(quiet.world.Logged("On high score changed"));
        if (c.logged) {
            EXPECT_TRUE(quiet.world.Logged(c.logged));
        }
    }
}

TEST_F(HighScoreTest, AValueWiderThanThirtyTwoBitsKeepsItsLowHalfAndIsLoggedWhole) {
    struct Case {
        std::int64_t onBoard;
        int highScore;
    };
    // The lower 32 bits are kept and read as a signed int. 2^32 + 7 loses its top bit and leaves
    // 7; 2^31 sets just the sign bit and becomes INT_MIN; 2^32 + 0x7fffffff leaves INT_MAX; -5
    // fits and stays as it is.
    const std::vector<Case> cases = {
        {(std::int64_t{1} << 32) + 7, 7},
        {std::int64_t{1} << 31, INT_MIN},
        {(std::int64_t{1} << 32) + 0x7fffffff, INT_MAX},
        {-5, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onBoard);
        TempDirectory caseDir;
        GameLaunch wide(caseDir.Path());
        wide.leaderboard->signedIn = true;
        wide.leaderboard->scores["HighScore"] = c.onBoard;
        wide.Start();
        wide.world.Frames(2);
        EXPECT_EQ(wide.world.Get<GameServicesHandler>("GameManager").HighScore(), c.highScore);
        // The log has the 64-bit value, 4294967303 in the first case, while the label and the
        // store show 7.
        EXPECT_TRUE(wide.world.Logged("Your score is: " + std::to_string(c.onBoard)));
        EXPECT_EQ(wide.world.Get<Text>("HighScoreLabel").text, "Highscore\n" + std::to_string(c.highScore));
        EXPECT_EQ(wide.store->GetInt("highscore"), c.highScore);
    }
}

TEST_F(HighScoreTest, TheSameScoreTwiceIsReportedTwiceButChangesOnce) {
    launch.Start();
    world().Frames(2); // the board's 120 is known
    Handler().SetHighScore(42);
    Handler().SetHighScore(42);
    EXPECT_THAT(board().reported, ElementsAre(Report{42, "HighScore"}, Report{42, "HighScore"}));
    EXPECT_EQ(Count("On high score changed"), 2) << "120 from the board, then 42 once";
    // The store is told of changes, not of reports, so the second 42 reaches the board but not the
    // store.
    EXPECT_EQ(Count("StorageHandler: GSHHighScoreChangeHanlder called with: 42"), 1);
}

TEST_F(HighScoreTest, AnAnswerEqualToTheKnownScoreChangesNothingButIsLogged) {
    // The sign-in comes in the third update. The first look-up is answered before it although the
    // user is signed out, and the sign-in asks again, which makes two answers of 120.
    board().signInAfterUpdates = 3;
    board().signedIn = false;
    launch.Start();
    world().Frames(5); // answered once, then signed in and asked again
    EXPECT_TRUE(world().Logged("User logged in successfully."));
    EXPECT_EQ(Count("Your score is: 120"), 2);
    EXPECT_EQ(Count("On high score changed"), 1);
    EXPECT_EQ(Count("StorageHandler: GSHHighScoreChangeHanlder called with: 120"), 1);
}

TEST_F(HighScoreTest, ALowerFinalScoreReplacesTheKnownOneUntilTheBoardAnswersAgain) {
    // Slow enough that the new scene can be caught without an answer after the reload below.
    board().answerAfterUpdates = 2;
    launch.Start();
    world().Frames(3);
    ASSERT_EQ(Label(), "Highscore\n120");

    // Done by hand and not with EndGameWith, whose frames would replace the scene before the old
    // label and the report can be checked.
    world().Get<ScoreManager>("GameManager").SetCurrentPoints(3);
    world().Get<GameManager>("GameManager").EndGame();
    EXPECT_THAT(board().reported, ElementsAre(Report{3, "HighScore"}))
        << "the game manager hands the final points over by name";
    EXPECT_EQ(Label(), "Highscore\n3");
    EXPECT_EQ(launch.store->GetInt("highscore"), 3);

    // the new scene asks the board again, which keeps the user's best
    world().Frames(2);
    // The new handler starts at unknown again, although the store holds the 3 of the last game.
    EXPECT_EQ(Label(), "Highscore\nnot loaded");
    world().Frame();
    EXPECT_EQ(Label(), "Highscore\n120");
    EXPECT_EQ(launch.store->GetInt("highscore"), 120);
    EXPECT_EQ(Count("Initialising runtime manger"), 1) << "the runtime is initialised once per run";
}

TEST_F(HighScoreTest, TheLabelFollowsEveryChangeWithinAScene) {
    launch.Start();
    world().Frames(2);
    // 3 is below the 120 already known: the label shows the score set last, not the highest.
    Handler().SetHighScore(3);
    EXPECT_EQ(Label(), "Highscore\n3");
    Handler().SetHighScore(500);
    EXPECT_EQ(Label(), "Highscore\n500");
    EXPECT_EQ(world().Get<GetHighScore>("HighScoreLabel").highscore, 500);
}

TEST_F(HighScoreTest, SignedOutScoresAreNotReportedAndTheBoardStaysShut) {
    board().signedIn = false;
    board().answerAfterUpdates = std::nullopt; // a signed-out client cannot serve look-ups
    launch.Start();
    world().Frame();
    world().Press("LeaderboardButton");
    world().Frame();
    EXPECT_TRUE(world().Logged("Game services not initialised"));
    EXPECT_FALSE(board().OverlayOpen());
    // Signed out, the score stops at the handler: it becomes the known score and is stored, but no
    // report goes to the board.
    Handler().SetHighScore(42);
    EXPECT_TRUE(board().reported.empty());
    EXPECT_EQ(Handler().HighScore(), 42) << "still the game's known score";
    EXPECT_EQ(launch.store->GetInt("highscore"), 42);
}

TEST_F(HighScoreTest, TheLeaderboardButtonOpensTheBoardAndItsClosingTapStaysThere) {
    launch.Start();
    world().Frame();
    world().Press("LeaderboardButton");
    world().Frame();
    EXPECT_THAT(board().calls, Contains("ShowLeaderboardUI"));
    ASSERT_TRUE(board().OverlayOpen());
    world().Back();
    world().Frame();
    EXPECT_FALSE(board().OverlayOpen());
    EXPECT_FALSE(world().engine.QuitRequested()) << "the key that closed the board does not quit the game";
}

// --- a scene reload frees the handler while the client still holds its requests ---

TEST_F(HighScoreTest, AnAnswerAfterTheSceneReloadedReachesOnlyTheNewHandler) {
    board().answerAfterUpdates = std::nullopt;
    launch.Start();
    world().Frame();
    EndGameWith(7); // the old handler's look-up is still waiting
    ASSERT_EQ(board().WaitingLookUps(), 2);
    // Ending the game with 7 has logged a change already, so only the growth from here is
    // compared.
    const int changesBefore = Count("On high score changed");
    board().AnswerAll();
    // Two look-ups are answered but only one owner is alive, so 120 is logged once. A callback
    // into the freed handler would log it again or touch freed memory.
    EXPECT_EQ(Count("Your score is: 120"), 1);
    EXPECT_EQ(Count("On high score changed"), changesBefore + 1);
    EXPECT_EQ(Handler().HighScore(), 120);
}

TEST_F(HighScoreTest, TheSignInSubscriptionEndsWithItsHandler) {
    board().signedIn = false;
    board().answerAfterUpdates = std::nullopt;
    launch.Start();
    world().Frame();
    EndGameWith(0);
    EndGameWith(0); // three handlers have lived; one is left

    // disabled and enabled again, the one left still hears a sign-in once
    Handler().SetEnabled(false);
    Handler().SetEnabled(true);
    board().SignIn();
    world().Frame();
    EXPECT_EQ(Count("User logged in successfully."), 1);
    EXPECT_EQ(std::count(board().calls.begin(), board().calls.end(), "LoadLocalUserScore HighScore"), 3 + 1)
        << "one look-up per scene load, and one for the sign-in";
}

} // namespace

// --- the same flow on the local leaderboard a real run uses ---

TEST(LocalHighScore, TheBestOfTheUsersGamesComesBackAtEveryLaunch) {
    TempDirectory dir;
    // One launch from scene load to shutdown. The launches share nothing but the directory, so
    // what a later one knows has come through the files there. Negative finalPoints end no game
    // and just look.
    const auto launch = [&dir](int finalPoints, const std::string& labelBeforeTheGame) {
        TestWorld world;
        world.engine.SetSettings(
            std::make_unique<SqliteSettingsStore>(dir.Path(), [](const std::string&) {}));
        auto board = std::make_unique<LocalLeaderboard>(dir.Path(), "tester", [](const std::string&) {});
        // Taken before the engine receives the board; the standings are read through it before
        // Shutdown.
        LocalLeaderboard& local = *board;
        world.engine.SetLeaderboard(std::move(board));
        world.LoadGameScene();
        EXPECT_TRUE(world.RunUntil([&] { return local.IsInitialised(); }, 90)) << "signed in by itself";
        // Lets the look-up that follows the sign-in be answered and reach the label.
        world.Frames(3);
        EXPECT_EQ(world.Get<Text>("HighScoreLabel").text, labelBeforeTheGame);
        if (finalPoints >= 0) {
            world.Get<ScoreManager>("GameManager").SetCurrentPoints(finalPoints);
            world.Get<GameManager>("GameManager").EndGame();
            world.Frame();
        }
        const std::vector<LeaderboardRow> standings = local.Standings("HighScore");
        world.engine.Shutdown();
        return standings;
    };
    launch(30, "Highscore\nnot loaded");
    launch(10, "Highscore\n30");
    // The first launch puts 30 on the board, the 10 of the second does not replace it, and the
    // third finds 30 without playing. One player gives one row, however many games were reported.
    const std::vector<LeaderboardRow> standings = launch(-1, "Highscore\n30");
    ASSERT_EQ(standings.size(), 1u);
    EXPECT_EQ(standings[0].player, "tester");
    EXPECT_EQ(standings[0].score, 30);
}
