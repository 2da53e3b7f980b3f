// platform/audio/SoundLibrary.h — audio clips synthesised from the small recipes in assets/sounds/,
// so the repository holds no recorded audio.
//
// A recipe (NAME.json) lists notes: {"notes": [{"wave": "sine", "from": 880, "to": 440,
// "start": 0.0, "length": 0.2, "gain": 0.5}], "loop": false}; waves are sine, square,
// triangle, saw and noise; each note fades out over its length.
#pragma once
#include <map>
#include <memory>
#include <string>

class AudioClip;

class SoundLibrary {
public:
    explicit SoundLibrary(std::string directory) : dir(std::move(directory)) {}

    // The clip of that name, made once; none when no recipe has the name. A broken recipe
    // throws std::runtime_error naming the file and what was wrong.
    std::shared_ptr<AudioClip> Get(const std::string& name);

private:
    std::string dir;
    std::map<std::string, std::shared_ptr<AudioClip>> made;
};
