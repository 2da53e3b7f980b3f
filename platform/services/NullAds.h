// platform/services/NullAds.h — an advertising client that is never ready.
#pragma once
#include "platform/services/AdsClient.h"

// Satisfies the advertising interface without keeping any state: no placement becomes ready and no
// overlay opens, so callers that test IsReady or OverlayOpen carry on without an advert.
class NullAds final : public AdsClient {
public:
    void Initialise(const std::string&, bool) override {}
    bool IsReady(const std::string&) const override { return false; }
    void Show(const std::string&) override {}
    void Update(std::int64_t) override {}
    bool OverlayOpen() const override { return false; }
    void OverlayPress() override {}
    void OverlayBack() override {}
    std::vector<std::string> OverlayLines() const override { return {}; }
};
