// platform/SoundLibrary.cpp
#include "platform/SoundLibrary.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/AudioClip.h"

namespace {
// Turns a JSON recipe into a clip whose samples are all rendered during the first Get for its
// name. Get looks in the cache, then checks the name and file, parses the recipe and passes it to
// Synthesise, which mixes the notes into one mono buffer through Wave. Only a finished clip enters
// the cache, so a missing or broken recipe is tried again on the next call.
constexpr double kTwoPi = 6.283185307179586;

enum class WaveKind { Sine, Square, Triangle, Saw, Noise };

// An unknown wave name is no error; it plays as a sine.
WaveKind KindOf(const std::string& wave) {
    return wave == "square"     ? WaveKind::Square
           : wave == "triangle" ? WaveKind::Triangle
           : wave == "saw"      ? WaveKind::Saw
           : wave == "noise"    ? WaveKind::Noise
                                : WaveKind::Sine;
}

// The phase counts cycles, not radians, and only its fraction matters: 2.25 is a quarter of the
// way through a cycle. The noise state belongs to the caller and moves on only for Noise.
double Wave(WaveKind wave, double phase, std::uint32_t& noise) {
    const double t = phase - std::floor(phase);
    switch (wave) {
    case WaveKind::Square:
        return t < 0.5 ? 1.0 : -1.0;
    case WaveKind::Triangle:
        return 4.0 * std::fabs(t - 0.5) - 1.0;
    case WaveKind::Saw:
        return 2.0 * t - 1.0;
    case WaveKind::Noise:
        // Unsigned overflow wraps, which the generator relies on. The top 24 bits divided by 2^23,
        // less 1, give a value from -1 to just under 1.
        noise = noise * 1664525u + 1013904223u;
        return double(noise >> 8) / double(1u << 23) - 1.0;
    case WaveKind::Sine:
        break;
    }
    return std::sin(kTwoPi * t);
}

std::shared_ptr<AudioClip> Synthesise(const std::string& name, const nlohmann::json& recipe,
                                      const std::string& file) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    const auto& notes = recipe.at("notes");
    double total = 0.0;
    for (const auto& n : notes) {
        total = std::max(total, n.value("start", 0.0) + n.at("length").get<double>());
    }
    // An empty note list leaves the total at 0 and is refused here too.
    if (total <= 0.0 || total > 120.0) {
        throw std::runtime_error(file + ": the notes must last between 0 and 120 seconds");
    }
    clip->samples.assign(static_cast<std::size_t>(total * clip->sampleRate) + 1, 0.0f);
    // A fixed seed makes a recipe sound the same on every run; one state shared by the notes keeps
    // two noise notes from being identical.
    std::uint32_t noise = 12345;
    for (const auto& n : notes) {
        // the wave is read once per note; the samples are the launch's biggest cost
        const WaveKind wave = KindOf(n.value("wave", "sine"));
        const double from = n.value("from", 440.0);
        const double to = n.value("to", from);
        const double start = n.value("start", 0.0);
        const double length = n.at("length").get<double>();
        const double gain = n.value("gain", 0.5);
        const double attack = std::min(0.01, length * 0.5);
        double phase = 0.0;
        const auto first = static_cast<std::size_t>(start * clip->sampleRate);
        const auto count = static_cast<std::size_t>(length * clip->sampleRate);
        for (std::size_t i = 0; i < count && first + i < clip->samples.size(); ++i) {
            const double t = double(i) / clip->sampleRate;
            const double frequency = from + (to - from) * (t / length);
            // The phase is summed sample by sample, so the wave stays continuous while the
            // frequency slides; frequency times t would bend the pitch wrongly.
            phase += frequency / clip->sampleRate;
            const double fade = 1.0 - t / length;
            const double envelope = std::min(1.0, t / attack) * fade * std::sqrt(fade); // fade^1.5
            clip->samples[first + i] += static_cast<float>(gain * envelope * Wave(wave, phase, noise));
        }
    }
    // Overlapping notes add up, so the limit comes after the whole mix: 0.8 and 0.7 make 1.5, cut
    // to 1.
    for (float& s : clip->samples) {
        s = std::clamp(s, -1.0f, 1.0f);
    }
    return clip;
}
} // namespace

std::shared_ptr<AudioClip> SoundLibrary::Get(const std::string& name) {
    if (const auto it = made.find(name); it != made.end()) {
        return it->second;
    }
    const std::string file = dir + "/" + name + ".json";
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        !std::filesystem::is_regular_file(file)) {
        return nullptr;
    }
    std::ifstream in(file);
    std::shared_ptr<AudioClip> clip;
    try {
        clip = Synthesise(name, nlohmann::json::parse(in), file);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
    made[name] = clip;
    return clip;
}
