// platform/audio/SoundLibrary.cpp
#include "platform/audio/SoundLibrary.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/core/RegularFile.h"

namespace {
// A recipe is a few hundred bytes of notes; anything near this is not one.
constexpr std::size_t kMaxRecipeBytes = 1 << 20;
constexpr double kTwoPi = 6.283185307179586;

enum class WaveKind { Sine, Square, Triangle, Saw, Noise };

// Names that match nothing fall back to sine, so a misspelt wave still loads.
WaveKind KindOf(const std::string& wave) {
    return wave == "square"     ? WaveKind::Square
           : wave == "triangle" ? WaveKind::Triangle
           : wave == "saw"      ? WaveKind::Saw
           : wave == "noise"    ? WaveKind::Noise
                                : WaveKind::Sine;
}

// Takes the phase in cycles and keeps its fraction, t from 0 up to 1. Noise ignores t and steps
// the caller's state instead, so its result depends on how many noise samples came before.
double Wave(WaveKind wave, double phase, std::uint32_t& noise) {
    const double t = phase - std::floor(phase);
    switch (wave) {
    case WaveKind::Square:
        return t < 0.5 ? 1.0 : -1.0;
    case WaveKind::Triangle:
        // Starts at 1, falls through 0 at a quarter cycle to -1 at the half, then climbs back.
        return 4.0 * std::fabs(t - 0.5) - 1.0;
    case WaveKind::Saw:
        return 2.0 * t - 1.0;
    case WaveKind::Noise:
        // Relies on unsigned wrap-around. The low 8 bits are dropped, and the remaining 24 are
        // scaled to run from -1 to just under 1.
        noise = noise * 1664525u + 1013904223u;
        return double(noise >> 8) / double(1u << 23) - 1.0;
    case WaveKind::Sine:
        break;
    }
    return std::sin(kTwoPi * t);
}

// One note in plain values, so that rendering later needs no JSON. Times are in seconds and
// frequencies in cycles per second.
struct Note {
    WaveKind wave = WaveKind::Sine;
    double from = 440.0;
    double to = 440.0;
    double start = 0.0;
    double length = 0.0;
    double gain = 0.5;
};

// Every note read and checked now, so a broken recipe is reported at load.
std::vector<Note> ReadNotes(const nlohmann::json& recipe) {
    std::vector<Note> notes;
    for (const auto& n : recipe.at("notes")) {
        Note note;
        note.wave = KindOf(n.value("wave", "sine"));
        note.from = n.value("from", 440.0);
        // Without a "to", the note holds its starting pitch.
        note.to = n.value("to", note.from);
        note.start = n.value("start", 0.0);
        // Length is the one required field: at() throws when it is missing, while the others have
        // defaults.
        note.length = n.at("length").get<double>();
        note.gain = n.value("gain", 0.5);
        notes.push_back(note);
    }
    return notes;
}

// Mixes the notes into a buffer of the given size. It depends only on its arguments and a fixed
// noise seed, so the result is the same whenever it is run.
std::vector<float> Render(const std::vector<Note>& notes, std::size_t size, int rate) {
    std::vector<float> samples(size, 0.0f);
    std::uint32_t noise = 12345;
    for (const Note& n : notes) {
        // The rise takes 10 ms, or half the note if that is shorter: a 4 ms note rises for 2 ms. A
        // note of zero length never enters the loop, so nothing is divided by zero.
        const double attack = std::min(0.01, n.length * 0.5);
        double phase = 0.0;
        const auto first = static_cast<std::size_t>(n.start * rate);
        const auto count = static_cast<std::size_t>(n.length * rate);
        for (std::size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const double t = double(i) / rate;
            // A slide from 880 to 440 over 0.2 seconds is at 660 after 0.1 seconds.
            const double frequency = n.from + (n.to - n.from) * (t / n.length);
            // Adding each sample's share of a cycle keeps the wave unbroken while the frequency
            // changes.
            phase += frequency / rate;
            const double fade = 1.0 - t / n.length;
            // Halfway through a note the fade is 0.5 and the envelope about 0.35. Starting and
            // ending at silence avoids clicks.
            const double envelope = std::min(1.0, t / attack) * fade * std::sqrt(fade); // fade^1.5
            samples[first + i] += static_cast<float>(n.gain * envelope * Wave(n.wave, phase, noise));
        }
    }
    // Clamped after all the notes are added, since overlapping ones can pass the range together
    // though each alone stays within it.
    for (float& s : samples) {
        s = std::clamp(s, -1.0f, 1.0f);
    }
    return samples;
}

// Checks the recipe and works out the clip's size now, but leaves the rendering to the clip.
std::shared_ptr<AudioClip> Synthesise(const std::string& name, const nlohmann::json& recipe,
                                      const std::string& file) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    const std::vector<Note> notes = ReadNotes(recipe);
    double total = 0.0;
    for (const Note& n : notes) {
        total = std::max(total, n.start + n.length);
    }
    // A recipe with no notes has a total of 0 and fails here as well.
    if (total <= 0.0 || total > 120.0) {
        throw std::runtime_error(file + ": the notes must last between 0 and 120 seconds");
    }
    // The samples are the launch's biggest cost and a headless run never hears them: they are
    // made when something first wants them.
    const std::size_t size = static_cast<std::size_t>(total * clip->sampleRate) + 1;
    const int rate = clip->sampleRate;
    // The notes are captured by value because the maker runs after this call has returned. The
    // clip is told the same size that Render allocates, so its Length is the same before and after
    // the samples are made.
    clip->MakeOnFirstUse(size, [notes, size, rate] { return Render(notes, size, rate); });
    return clip;
}

} // namespace

// Returns the cached clip if there is one, so callers asking for the same name share it. Null
// means that no recipe goes by the name; a recipe that can't be read or parsed throws.
std::shared_ptr<AudioClip> SoundLibrary::Get(const std::string& name) {
    if (const auto it = made.find(name); it != made.end()) {
        return it->second;
    }
    const std::string file = dir + "/" + name + ".json";
    // A name with a slash or two dots is answered like a missing one, without touching the disk.
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        RegularFile::Probe(file) == RegularFile::Kind::Missing) {
        return nullptr;
    }
    const RegularFile::Contents recipe = RegularFile::Read(file, kMaxRecipeBytes);
    if (!recipe.Ok()) {
        throw std::runtime_error(recipe.error);
    }
    std::shared_ptr<AudioClip> clip;
    try {
        clip = Synthesise(name, nlohmann::json::parse(recipe.bytes), file);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
    // Reached only when nothing threw, so a broken recipe is read again on the next request.
    made[name] = clip;
    return clip;
}
