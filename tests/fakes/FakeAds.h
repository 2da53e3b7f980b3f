// tests/fakes/FakeAds.h — an advertising client a test scripts: ready at once, after some real
// time, on the test's cue, or never; and a record of every call.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/services/AdsClient.h"

class FakeAds final : public AdsClient {
public:
    // --- the script ---
    // Real seconds from Initialise until "video" is ready (0: at once); nothing: only when the
    // test sets `ready`.
    std::optional<double> readyAfter = 0.0;
    bool ready = false;
    // How long a shown advert stays on screen, in real seconds.
    double showSeconds = 3.0;

    // --- what was asked ---
    struct Initialisation {
        std::string gameId;
        bool testMode;
        bool operator==(const Initialisation&) const = default;
    };
    std::vector<Initialisation> initialisations;
    std::vector<std::string> shown; // placements shown, in order
    mutable int readyPolls = 0;     // IsReady calls

    // --- AdsClient ---
    void Initialise(const std::string& gameId, bool testMode) override {
        initialisations.push_back({gameId, testMode});
        if (readyAfter && *readyAfter <= 0.0) {
            ready = true;
        } else if (readyAfter) {
            readyAt.reset();
            waitingForReady = true;
        }
    }
    bool IsReady(const std::string& placement) const override {
        ++readyPolls;
        return Ready(placement);
    }
    void Show(const std::string& placement) override {
        if (!Ready(placement)) {
            return;
        }
        shown.push_back(placement);
        showingSince.reset();
        showing = true;
    }
    void Update(std::int64_t realTicks) override {
        if (waitingForReady) {
            if (!readyAt) {
                readyAt = realTicks + Time::ToTicks(*readyAfter);
            }
            if (realTicks >= *readyAt) {
                ready = true;
                waitingForReady = false;
            }
        }
        if (showing) {
            if (!showingSince) {
                showingSince = realTicks;
            }
            if (realTicks - *showingSince >= Time::ToTicks(showSeconds)) {
                showing = false;
            }
        }
    }
    bool OverlayOpen() const override { return showing; }
    void OverlayPress() override { ++swallowedPresses; }
    void OverlayBack() override { ++swallowedPresses; }
    std::vector<std::string> OverlayLines() const override {
        return showing ? std::vector<std::string>{"Test advertisement"} : std::vector<std::string>{};
    }

    int swallowedPresses = 0; // presses and back keys the advert took

private:
    bool Ready(const std::string& placement) const { return ready && placement == "video"; }

    bool waitingForReady = false;
    std::optional<std::int64_t> readyAt;
    bool showing = false;
    std::optional<std::int64_t> showingSince;
};
