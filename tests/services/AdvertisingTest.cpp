// tests/services/AdvertisingTest.cpp — the video after every fifth finished game, against a
// scripted advertising client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "game/flow/GameManager.h"
#include "game/services/AddManager.h"
#include "services/GameLaunch.h"
#include "services/ServicesTestSupport.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Launches the game over a settings store that already holds a play count, steps the world frame
// by frame, then compares what the scripted client was asked to show with the log lines that start
// with "ADS: ". The count and the readiness delay go in before Start, because the first frame
// after the scene load runs the start step that decides on the video. The client's public fields
// serve as script and as record.
const std::string kStillNot = "ADS: Still not initialised";
const std::string kShown = "ADS: YAY! Initialised";

class AdvertisingTest : public ::testing::Test {
protected:
    // A launch whose store already holds this play count.
    std::unique_ptr<GameLaunch> LaunchAt(int playCount, std::optional<double> readyAfter = 0.0) {
        auto launch = std::make_unique<GameLaunch>(dir.Path());
        launch->store->SetInt("playcount", playCount);
        launch->ads->readyAfter = readyAfter;
        launch->Start();
        // This frame runs the start step: a due video that is ready at 0.0 s is on screen when the
        // launch is returned, and a late one has been polled once.
        launch->world.Frame();
        return launch;
    }
    // the log lines of the advert, in order
    static std::vector<std::string> AdLines(TestWorld& world) {
        std::vector<std::string> lines;
        for (const Log::Line& line : world.GetLog().Lines()) {
            if (line.text.starts_with("ADS: ")) {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    TempDirectory dir;
};

TEST_F(AdvertisingTest, OnlyACountOfAtLeastTwoThatIsAMultipleOfFiveBringsTheVideo) {
    struct Case {
        int playCount;
        bool video;
    };
    // 0 is a multiple of five too (0 % 5 == 0), so only the lower bound of two keeps it from
    // bringing a video.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{4, false}, Case{5, true}, Case{6, false},
                         Case{7, false}, Case{10, true}}) {
        SCOPED_TRACE(c.playCount);
        const auto launch = LaunchAt(c.playCount);
        launch->world.Seconds(2);
        EXPECT_EQ(launch->ads->shown,
                  c.video ? std::vector<std::string>{"video"} : std::vector<std::string>{});
        // Two seconds would hold four more polls, so a poll that went on after showing the video
        // would add lines here.
        EXPECT_EQ(AdLines(launch->world).size(), c.video ? 1u : 0u);
        EXPECT_EQ(launch->ads->initialisations.size(), 1u) << "initialised at every scene load all the same";
    }
}

TEST_F(AdvertisingTest, AReadyVideoIsShownInTheStartStepWithOneLine) {
    // Built by hand, since LaunchAt would already have run the frame whose effect is checked
    // below.
    auto launch = std::make_unique<GameLaunch>(dir.Path());
    launch->store->SetInt("playcount", 5);
    launch->Start();
    EXPECT_THAT(launch->ads->shown, IsEmpty()) << "nothing before the start step";
    launch->world.Frame();
    EXPECT_THAT(launch->ads->shown, ElementsAre("video"));
    EXPECT_THAT(AdLines(launch->world), ElementsAre(kShown));
    EXPECT_THAT(launch->ads->initialisations, ElementsAre(FakeAds::Initialisation{"pullstar-desktop", true}))
        << "the scene's game id and test mode";
}

TEST_F(AdvertisingTest, AVideoReadyAfterOnePointTwoSecondsIsPolledThreeTimesFirst) {
    const auto launch = LaunchAt(5, 1.2);
    // Polls fall at 0, 0.5, 1.0 and 1.5 s. This stops after the video became ready at 1.2 s but
    // before the poll that finds it.
    launch->world.Seconds(1.4);
    EXPECT_THAT(launch->ads->shown, IsEmpty());
    launch->world.Seconds(0.2); // the poll at 1.5 s
    EXPECT_THAT(launch->ads->shown, ElementsAre("video"));
    EXPECT_THAT(AdLines(launch->world), ElementsAre(kStillNot, kStillNot, kStillNot, kShown));
}

TEST_F(AdvertisingTest, AVideoThatNeverLoadsIsPolledUntilTheSceneGoes) {
    const auto launch = LaunchAt(5, std::nullopt);
    // Covers the polls at 0, 0.5 and so on up to 9.5 s, which makes 20; the one at 10.0 s lies
    // just outside.
    launch->world.Seconds(9.9);
    EXPECT_EQ(AdLines(launch->world).size(), 20u) << "every 0.5 s from the start step";
    EXPECT_TRUE(launch->ads->shown.empty());

    launch->world.Get<GameManager>("GameManager").EndGame(); // 6: not due at the new scene
    launch->world.Seconds(5);
    EXPECT_EQ(AdLines(launch->world).size(), 20u) << "the poll ended with its scene";
}

TEST_F(AdvertisingTest, TheRunningAdvertTakesThePressesMeantForTheMenu) {
    const auto launch = LaunchAt(5);
    ASSERT_TRUE(launch->ads->OverlayOpen());
    launch->world.Press("PlayButton");
    launch->world.Frame();
    EXPECT_FALSE(launch->world.Get<GameManager>("GameManager").playing);
    EXPECT_EQ(launch->ads->swallowedPresses, 1);

    launch->world.Seconds(3.1); // the advert has run its time
    launch->world.Press("PlayButton");
    launch->world.Frame();
    EXPECT_TRUE(launch->world.Get<GameManager>("GameManager").playing);
}

TEST_F(AdvertisingTest, TheBindableShowOnlyShowsAReadyVideoAndNeverWaits) {
    // A count of 1 starts no poll, so a shown video or a log line could only come from the direct
    // calls below.
    const auto launch = LaunchAt(1, std::nullopt);
    AddManager& adds = launch->world.Get<AddManager>("GameManager");
    adds.ShowFullScreenVideo();
    launch->world.Seconds(1);
    EXPECT_TRUE(launch->ads->shown.empty());
    EXPECT_THAT(AdLines(launch->world), IsEmpty());

    launch->ads->ready = true;
    adds.ShowFullScreenVideo();
    EXPECT_THAT(launch->ads->shown, ElementsAre("video"));
    EXPECT_THAT(AdLines(launch->world), IsEmpty());
}

} // namespace
