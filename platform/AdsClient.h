// platform/AdsClient.h — the advertising client: initialise, placement ready, show.
#pragma once
#include <string>
#include <vector>

class AdsClient {
public:
    virtual ~AdsClient() = default;

    // Calling it again later is harmless.
    virtual void Initialise(const std::string& gameId, bool testMode) = 0;
    virtual bool IsReady(const std::string& placement) const = 0;
    virtual void Show(const std::string& placement) = 0;
    virtual void Update(double realSeconds) = 0;

    // the full-screen advert, modal while it runs
    virtual bool OverlayOpen() const = 0;
    virtual void OverlayPress() = 0;
    virtual void OverlayBack() = 0;
    virtual std::vector<std::string> OverlayLines() const = 0;
};
