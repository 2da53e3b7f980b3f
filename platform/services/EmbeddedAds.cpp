// platform/services/EmbeddedAds.cpp
#include "platform/services/EmbeddedAds.h"

bool EmbeddedAds::Span::Over(double now) {
    if (!started) {
        started = true;
        startedAt = now;
    }
    // Real time comes in whole ticks; a hair of slack keeps 36 frames at 30 fps equal to 1.2 s.
    return now - startedAt >= length - 1e-9;
}

EmbeddedAds::EmbeddedAds(double adDelay, bool neverReady) : adDelay(adDelay), neverReady(neverReady) {}

void EmbeddedAds::Initialise(const std::string& id, bool test) {
    gameId = id;
    testMode = test;
    // Each initialisation loads the advert afresh, so a video is always a full delay away from the
    // scene load that asks for it; one on screen runs on and the next loads when it closes.
    if (!showing) {
        ready = false;
        loading = Span{adDelay};
    }
}

bool EmbeddedAds::IsReady(const std::string& placement) const {
    return ready && placement == kVideoPlacement;
}

void EmbeddedAds::Show(const std::string& placement) {
    if (!IsReady(placement)) {
        return;
    }
    ready = false;
    showing = Span{kShowSeconds};
    ++shows;
}

void EmbeddedAds::Update(double realSeconds) {
    if (showing && showing->Over(realSeconds)) {
        showing.reset();
        loading = Span{adDelay};
    }
    if (loading && !neverReady && loading->Over(realSeconds)) {
        loading.reset();
        ready = true;
    }
}

std::vector<std::string> EmbeddedAds::OverlayLines() const {
    if (!showing) {
        return {};
    }
    return {testMode ? "Test advertisement" : "Advertisement"};
}
