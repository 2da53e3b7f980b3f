// platform/audio/AudioClip.h — a sound, synthesised from a recipe in assets/sounds/ the first time its
// samples are wanted (a headless run never wants them), or filled in by hand.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class AudioClip {
public:
    std::string name;
    int sampleRate = 44100;
    // mono, -1 to 1, filled in by hand; a clip made from a recipe fills them on first use, so
    // read them through Samples()
    mutable std::vector<float> samples;

    const std::vector<float>& Samples() const {
        if (make) {
            samples = make();
            make = nullptr;
        }
        return samples;
    }
    // seconds, in double: what the clip lasts is counted to the tick
    double Length() const {
        const std::size_t count = make ? pendingCount : samples.size();
        return sampleRate > 0 ? double(count) / double(sampleRate) : 0.0;
    }
    // The sound library's way: `count` samples long, made by `maker` when first wanted.
    void MakeOnFirstUse(std::size_t count, std::function<std::vector<float>()> maker) {
        pendingCount = count;
        make = std::move(maker);
    }

private:
    std::size_t pendingCount = 0;
    mutable std::function<std::vector<float>()> make;
};
