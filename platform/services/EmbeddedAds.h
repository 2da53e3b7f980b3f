// platform/services/EmbeddedAds.h — the advertising client a run uses when no ad network is configured:
// a "video" placement that loads for a moment and shows a full-screen card for 3 seconds.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/services/AdsClient.h"

class EmbeddedAds final : public AdsClient {
public:
    static constexpr const char* kVideoPlacement = "video";
    static constexpr double kDefaultAdDelay = 1.2;
    static constexpr double kShowSeconds = 3.0;

    // The placement is ready `adDelay` real seconds after Initialise (--ad-delay); `neverReady`
    // keeps it loading for ever (--no-ads).
    explicit EmbeddedAds(double adDelay = kDefaultAdDelay, bool neverReady = false);

    // AdsClient
    void Initialise(const std::string& gameId, bool testMode) override;
    bool IsReady(const std::string& placement) const override;
    void Show(const std::string& placement) override;
    void Update(std::int64_t realTicks) override;
    bool OverlayOpen() const override { return showing.has_value(); }
    // An advert runs its time: presses and the back key are taken and do nothing.
    void OverlayPress() override {}
    void OverlayBack() override {}
    std::vector<std::string> OverlayLines() const override;

    const std::string& GameId() const { return gameId; }
    int ShowCount() const { return shows; }

private:
    // A span of real time that starts at the first Update after it was begun, since the calls
    // that begin one do not know the time; it is over in the first Update at or past its end.
    struct Span {
        std::int64_t lengthTicks = 0;
        bool started = false;
        std::int64_t startedAt = 0;
        bool Over(std::int64_t nowTicks);
    };

    double adDelay;
    bool neverReady;
    std::string gameId;
    bool testMode = false;
    std::optional<Span> loading;
    bool ready = false;
    std::optional<Span> showing;
    int shows = 0;
};
