// The outside world failing while whole games are played: a leaderboard that never answers, one
// that answers only after the scene has reloaded, one that signs in and out again and again, and
// an advert that never becomes ready. The games go on, are counted, and report what they can.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/QuickGames.h"
#include "services/GameLaunch.h"
#include "services/ServicesTestSupport.h"

namespace {

// Plays whole games through a GameLaunch whose leaderboard or advert client misbehaves, and
// compares what was loaded, counted and reported at the end. The order of the set-up matters: the
// stored play count is written before the launch is built on the same directory, and the fault is
// set before Start. From then on PlayOneGame drives the frames and calls the fault's hook before
// each one. The separate advert test uses the same launch to watch how often the video is polled.
constexpr int kGames = 3;

// One misbehaving client. Both functions are called without a check, and an empty std::function
// would throw, so a case with nothing to do passes an empty lambda.
struct ClientFault {
    const char* name;
    // before the launch's scene loads
    std::function<void(GameLaunch&)> script;
    // before every frame (the client changing its mind as the game runs)
    std::function<void(GameLaunch&, long long frame)> meanwhile;
    // Zero stores nothing, so the launch starts on a fresh data directory.
    int storedPlayCount = 0; // what the data directory holds from earlier launches
    // False loosens the check from exactly one report per game to at most one.
    bool everyScoreReported = true;
};

void PrintTo(const ClientFault& fault, std::ostream* out) {
    *out << fault.name;
}

class OutsideFaults : public ::testing::TestWithParam<ClientFault> {};

TEST_P(OutsideFaults, GamesGoOnAreCountedAndReportWhatTheyCan) {
    const ClientFault& fault = GetParam();
    TempDirectory dir;
    if (fault.storedPlayCount > 0) {
        // The store is a temporary, gone at the end of the statement, so it no longer holds the
        // directory when the launch is built on it.
        SqliteSettingsStore(dir.Path(), [](const std::string&) {}).SetInt("playcount", fault.storedPlayCount);
    }
    GameLaunch launch(dir.Path());
    fault.script(launch);
    launch.Start();
    long long frame = 0;
    for (int game = 0; game < kGames; ++game) {
        // The frame number starts at 1 and runs on across the games, so a fault with a rhythm is
        // not reset when a new game begins.
        ASSERT_TRUE(quick::PlayOneGame(launch.world, [&] { fault.meanwhile(launch, ++frame); }))
            << "game " << game + 1 << " never ended";
    }
    // One load for the start and one reload after each game: 1 + 3 = 4.
    EXPECT_EQ(launch.world.engine.SceneLoadCount(), 1 + kGames);
    // The count carries on from the stored one: the advert case starts at 4 and must end at 7.
    EXPECT_EQ(launch.store->GetInt("playcount"), fault.storedPlayCount + kGames);
    if (fault.everyScoreReported) {
        EXPECT_EQ(launch.leaderboard->reported.size(), std::size_t(kGames));
    } else {
        // A game that ends while signed out may go unreported, but no game may be reported twice
        // over the total.
        EXPECT_LE(launch.leaderboard->reported.size(), std::size_t(kGames));
    }
    // The message is built only when the check fails, so front() is not reached on an empty log.
    EXPECT_TRUE(launch.storeLog.empty()) << launch.storeLog.front();
}

void SignedInFromTheStart(GameLaunch& launch) {
    launch.leaderboard->signInAfterUpdates = 1;
}

INSTANTIATE_TEST_SUITE_P(Clients, OutsideFaults,
                         ::testing::Values(ClientFault{"LeaderboardNeverAnswers",
                                                       [](GameLaunch& l) {
                                                           SignedInFromTheStart(l);
                                                           l.leaderboard->answerAfterUpdates = std::nullopt;
                                                       },
                                                       [](GameLaunch&, long long) {}},
                                           ClientFault{"LeaderboardAnswersOnlyAfterTheSceneReloaded",
                                                       [](GameLaunch& l) {
                                                           SignedInFromTheStart(l);
                                                           l.leaderboard->scores["HighScore"] = 12;
                                                           l.leaderboard->answerAfterUpdates =
                                                               400; // longer than a short game
                                                       },
                                                       [](GameLaunch&, long long) {}},
                                           ClientFault{
                                               "LeaderboardSignsInAndOutAgainAndAgain",
                                               [](GameLaunch& l) { l.leaderboard->scores["HighScore"] = 30; },
                                               [](GameLaunch& l, long long frame) {
                                                   // Signs in at frames 37, 74, 111 and drops out at
                                                   // 20, 57, 94: 20 frames in, then 17 out, over and
                                                   // over. The pattern does not follow the games, so a
                                                   // change can fall at different points of each.
                                                   if (frame % 37 == 0) {
                                                       l.leaderboard->SignIn();
                                                   } else if (frame % 37 == 20) {
                                                       l.leaderboard->signedIn = false;
                                                   }
                                               },
                                               0, false},
                                           ClientFault{"AdvertNeverBecomesReady",
                                                       [](GameLaunch& l) {
                                                           SignedInFromTheStart(l);
                                                           l.ads->readyAfter = std::nullopt;
                                                       },
                                                       [](GameLaunch&, long long) {}, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutsideFaultsAdvert, AVideoThatNeverLoadsIsNeverShownAndTheNextGamesPlay) {
    TempDirectory dir;
    // With 4 games stored, the first one played here is the fifth, the one whose reload asks for
    // the video.
    SqliteSettingsStore(dir.Path(), [](const std::string&) {}).SetInt("playcount", 4);
    GameLaunch launch(dir.Path());
    launch.ads->readyAfter = std::nullopt;
    launch.Start();
    ASSERT_TRUE(quick::PlayOneGame(launch.world)); // the fifth game: its reload asks for the video
    // Taken after the fifth game so that the check below counts only the polls made during the two
    // games that follow.
    const int pollsAfterFifth = launch.ads->readyPolls;
    ASSERT_TRUE(quick::PlayOneGame(launch.world));
    ASSERT_TRUE(quick::PlayOneGame(launch.world));
    EXPECT_TRUE(launch.ads->shown.empty());
    EXPECT_GT(launch.ads->readyPolls, pollsAfterFifth) << "the video is asked for while it cannot come";
    // A video that never came must not leave the game behind an open overlay either.
    EXPECT_FALSE(launch.ads->OverlayOpen());
}

} // namespace
