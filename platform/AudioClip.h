// platform/AudioClip.h — a sound, synthesised at load from a recipe in assets/sounds/.
#pragma once
#include <string>
#include <vector>

class AudioClip {
public:
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples; // mono, -1 to 1

    float Length() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.0f; }
};
