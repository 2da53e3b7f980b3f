// tests/services/EmbeddedAdsTest.cpp — the embedded advertising client: when the video is
// ready, how long it stays on screen, and what it lets through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/services/EmbeddedAds.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr double kFrame = 1.0 / 30.0;

// Drives a client the way the engine does: one Update per frame with the run's real time; the
// game's calls happen within frames.
class EmbeddedAdsTest : public ::testing::Test {
protected:
    void Frame(AdsClient& ads) { ads.Update(now += kFrame); }
    // Runs frames until the video is ready; the time it took, or a negative value.
    double TimeUntilReady(AdsClient& ads, double limit = 10.0) {
        const double start = now;
        while (now - start < limit) {
            if (ads.IsReady("video")) {
                return now - start;
            }
            Frame(ads);
        }
        return -1.0;
    }

    double now = 0.0;
};

TEST_F(EmbeddedAdsTest, TheVideoIsReadyTheDelayAfterInitialising) {
    for (const double delay : {1.2, 0.0, 2.5}) {
        SCOPED_TRACE(delay);
        EmbeddedAds ads(delay);
        EXPECT_FALSE(ads.IsReady("video")) << "nothing loads before Initialise";
        Frame(ads);
        ads.Initialise("1234567", true); // in a frame: its first Update is the next one
        const double took = TimeUntilReady(ads);
        EXPECT_GE(took, delay);
        EXPECT_LT(took, delay + 2 * kFrame);
    }
}

TEST_F(EmbeddedAdsTest, TheGamesHalfSecondPollsFindItReadyAtTheFourthWithTheDefaultDelay) {
    EmbeddedAds ads;
    ads.Initialise("1234567", true);
    std::vector<bool> polls;
    for (int frame = 0; frame <= 60; ++frame) {
        Frame(ads);
        if (frame % 15 == 0) {
            polls.push_back(ads.IsReady("video"));
        }
    }
    EXPECT_THAT(polls, ElementsAre(false, false, false, true, true));
}

TEST_F(EmbeddedAdsTest, OnlyTheVideoPlacementExists) {
    EmbeddedAds ads(0.0);
    ads.Initialise("1234567", false);
    Frame(ads);
    EXPECT_TRUE(ads.IsReady("video"));
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));
    ads.Show("rewardedVideo");
    EXPECT_FALSE(ads.OverlayOpen());
}

TEST_F(EmbeddedAdsTest, AShownVideoCoversTheScreenForThreeSecondsAndTakesEveryPress) {
    EmbeddedAds ads(0.0);
    ads.Initialise("1234567", true);
    Frame(ads);
    ads.Show("video");
    ASSERT_TRUE(ads.OverlayOpen());
    EXPECT_FALSE(ads.IsReady("video")) << "an advert is shown once";
    EXPECT_THAT(ads.OverlayLines(), ElementsAre("Test advertisement"));

    const double shownAt = now;
    while (ads.OverlayOpen() && now - shownAt < 10.0) {
        ads.OverlayPress();
        ads.OverlayBack();
        Frame(ads);
    }
    EXPECT_GE(now - shownAt, 3.0);
    EXPECT_LT(now - shownAt, 3.0 + 2 * kFrame);
    EXPECT_THAT(ads.OverlayLines(), IsEmpty());
    EXPECT_EQ(ads.ShowCount(), 1);
}

TEST_F(EmbeddedAdsTest, OutsideTestModeTheCardSaysAdvertisement) {
    EmbeddedAds ads(0.0);
    ads.Initialise("1234567", false);
    Frame(ads);
    ads.Show("video");
    EXPECT_THAT(ads.OverlayLines(), ElementsAre("Advertisement"));
}

TEST_F(EmbeddedAdsTest, InitialisingAgainLoadsAfreshButNeverClosesAVideoOnScreen) {
    EmbeddedAds ads(1.0);
    ads.Initialise("1234567", true);
    ASSERT_GT(TimeUntilReady(ads), 0.0);

    ads.Initialise("1234567", true); // the next scene load
    EXPECT_FALSE(ads.IsReady("video"));
    EXPECT_GE(TimeUntilReady(ads), 1.0);

    ads.Show("video");
    ads.Initialise("1234567", true);
    EXPECT_TRUE(ads.OverlayOpen());
    ads.Show("video"); // not ready while one runs
    EXPECT_EQ(ads.ShowCount(), 1);
}

TEST_F(EmbeddedAdsTest, TheNextVideoLoadsAfterTheShownOneCloses) {
    EmbeddedAds ads(1.0);
    ads.Initialise("1234567", true);
    TimeUntilReady(ads);
    ads.Show("video");
    while (ads.OverlayOpen()) {
        Frame(ads);
    }
    EXPECT_FALSE(ads.IsReady("video"));
    EXPECT_GE(TimeUntilReady(ads), 1.0 - kFrame);
}

TEST_F(EmbeddedAdsTest, NeverReadyNeverShows) {
    EmbeddedAds ads(0.0, true);
    ads.Initialise("1234567", true);
    EXPECT_LT(TimeUntilReady(ads, 100.0), 0.0);
    ads.Show("video");
    EXPECT_FALSE(ads.OverlayOpen());
}

} // namespace
