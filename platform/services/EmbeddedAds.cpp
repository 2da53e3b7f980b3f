// platform/services/EmbeddedAds.cpp
#include "platform/services/EmbeddedAds.h"

#include "platform/core/Time.h"

bool EmbeddedAds::Span::Over(std::int64_t nowTicks) {
    if (!started) {
        started = true;
        startedAt = nowTicks;
    }
    return nowTicks - startedAt >= lengthTicks;
}

EmbeddedAds::EmbeddedAds(double adDelay, bool neverReady) : adDelay(adDelay), neverReady(neverReady) {}

void EmbeddedAds::Initialise(const std::string& id, bool test) {
    gameId = id;
    testMode = test;
    // Each initialisation loads the advert afresh, so a video is always a full delay away from the
    // scene load that asks for it; one on screen runs on and the next loads when it closes.
    if (!showing) {
        ready = false;
        loading = Span{Time::ToTicks(adDelay)};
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
    showing = Span{Time::ToTicks(kShowSeconds)};
    ++shows;
}

void EmbeddedAds::Update(std::int64_t realTicks) {
    if (showing && showing->Over(realTicks)) {
        showing.reset();
        loading = Span{Time::ToTicks(adDelay)};
    }
    if (loading && !neverReady && loading->Over(realTicks)) {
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
