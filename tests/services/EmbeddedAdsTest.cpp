// tests/services/EmbeddedAdsTest.cpp — the embedded advertising client: when the video is
// ready, how long it stays on screen, and what it lets through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "platform/services/EmbeddedAds.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr std::int64_t kFrame = Time::kTicksPerSecond / 30;

// Drives a client the way the engine does: one Update per frame with the run's real time in
// ticks; the game's calls happen within frames.
class EmbeddedAdsTest : public ::testing::Test {
protected:
    void Frame(AdsClient& ads) { ads.Update(now += kFrame); }
    // Runs frames until the video is ready; the real time it took in ticks, or -1.
    std::int64_t TicksUntilReady(AdsClient& ads, double limitSeconds = 10.0) {
        const std::int64_t start = now;
        while (now - start < Time::ToTicks(limitSeconds)) {
            if (ads.IsReady("video")) {
                return now - start;
            }
            Frame(ads);
        }
        return -1;
    }

    std::int64_t now = 0;
};

TEST_F(EmbeddedAdsTest, TheVideoIsReadyTheDelayAfterInitialising) {
    for (const double delay : {1.2, 0.0, 2.5}) {
        SCOPED_TRACE(delay);
        EmbeddedAds ads(delay);
        EXPECT_FALSE(ads.IsReady("video")) << "nothing loads before Initialise";
        Frame(ads);
        ads.Initialise("1234567", true); // in a frame: its first Update is the next one
        const std::int64_t took = TicksUntilReady(ads);
        EXPECT_GE(took, Time::ToTicks(delay));
        EXPECT_LT(took, Time::ToTicks(delay) + 2 * kFrame);
    }
}

// The delay is counted from the first Update after Initialise and ends in the first Update at or
// past it, exactly, however long the run has been going: delays that are whole frames (1.2 s is
// 36) and delays between frames, from start frames where seconds held as floats would drift.
TEST_F(EmbeddedAdsTest, ItIsReadyInTheFirstFrameAtOrPastTheDelayFromAnyStartFrame) {
    struct Delay {
        double seconds;
        int frames; // after the first Update
    };
    const Delay delays[] = {{1.2, 36}, {0.5, 15}, {3.0, 90}, {0.1, 3}, {2.7, 81}, {0.05, 2}, {1.21, 37}};
    for (const long long startFrame : {0LL, 1LL, 2LL, 65LL, 67LL, 80LL, 82LL, 95LL, 97LL, 3000000LL}) {
        for (const Delay& delay : delays) {
            SCOPED_TRACE(std::to_string(startFrame) + " frames in, " + std::to_string(delay.seconds) + " s");
            now = startFrame * kFrame;
            EmbeddedAds ads(delay.seconds);
            ads.Initialise("1234567", true);
            Frame(ads); // the first Update: the delay starts here
            int frames = 0;
            while (!ads.IsReady("video") && frames < 1000) {
                Frame(ads);
                ++frames;
            }
            EXPECT_EQ(frames, delay.frames);
        }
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

    const std::int64_t shownAt = now;
    while (ads.OverlayOpen() && now - shownAt < Time::ToTicks(10.0)) {
        ads.OverlayPress();
        ads.OverlayBack();
        Frame(ads);
    }
    EXPECT_EQ(now - shownAt, Time::ToTicks(3.0) + kFrame) << "three seconds from the first Update after Show";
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
    ASSERT_GT(TicksUntilReady(ads), 0);

    ads.Initialise("1234567", true); // the next scene load
    EXPECT_FALSE(ads.IsReady("video"));
    EXPECT_GE(TicksUntilReady(ads), Time::ToTicks(1.0));

    ads.Show("video");
    ads.Initialise("1234567", true);
    EXPECT_TRUE(ads.OverlayOpen());
    ads.Show("video"); // not ready while one runs
    EXPECT_EQ(ads.ShowCount(), 1);
}

TEST_F(EmbeddedAdsTest, TheNextVideoLoadsAfterTheShownOneCloses) {
    EmbeddedAds ads(1.0);
    ads.Initialise("1234567", true);
    TicksUntilReady(ads);
    ads.Show("video");
    while (ads.OverlayOpen()) {
        Frame(ads);
    }
    EXPECT_FALSE(ads.IsReady("video"));
    EXPECT_GE(TicksUntilReady(ads), Time::ToTicks(1.0) - kFrame);
}

TEST_F(EmbeddedAdsTest, NeverReadyNeverShows) {
    EmbeddedAds ads(0.0, true);
    ads.Initialise("1234567", true);
    EXPECT_LT(TicksUntilReady(ads, 100.0), 0);
    ads.Show("video");
    EXPECT_FALSE(ads.OverlayOpen());
}

} // namespace
