// platform/services/AdsClient.h — the advertising client: initialise, placement ready, show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class AdsClient {
public:
    virtual ~AdsClient() = default;

    // Starts loading the placements; they become ready some time later. Calling it again (the
    // game does at every scene load) is harmless: it never closes an advert on screen.
    virtual void Initialise(const std::string& gameId, bool testMode) = 0;
    // True when the placement can be shown at once.
    virtual bool IsReady(const std::string& placement) const = 0;
    // Shows the placement over the game when it is ready; otherwise does nothing. The game does
    // not wait for the outcome.
    virtual void Show(const std::string& placement) = 0;
    // Called by the engine once per frame with the run's real time (Time::RealTicks()).
    virtual void Update(std::int64_t realTicks) = 0;

    // the full-screen advert, modal while it runs: it takes every press and the back key
    virtual bool OverlayOpen() const = 0;
    virtual void OverlayPress() = 0;
    virtual void OverlayBack() = 0;
    // What the advert shows, one line each ("Test advertisement" in test mode).
    virtual std::vector<std::string> OverlayLines() const = 0;
};
