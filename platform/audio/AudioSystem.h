// platform/audio/AudioSystem.h — the listener volume and the voices that sources start. Headless it
// keeps a record of every sound played, which tests read; a backend makes them heard.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioClip;

// What actually makes sound (OpenAL in the window build); the null one is silent.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual int Start(const AudioClip& clip, float pitch, float gain, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual bool IsPlaying(int voice) const = 0;
    virtual void SetListenerGain(float gain) = 0;
};

class AudioSystem {
public:
    struct Played {
        std::string clip;
        float pitch;
        bool oneShot;
        double realTime; // seconds
    };

    AudioSystem();
    ~AudioSystem();

    float ListenerVolume() const { return listenerVolume; }
    void SetListenerVolume(float volume);

    int Start(const AudioClip& clip, float pitch, float gain, bool loop, bool oneShot);
    void Stop(int voice);
    bool IsPlaying(int voice) const;

    void SetOutput(std::unique_ptr<AudioOutput> output);
    // The run's real time, which headless voices end by.
    void SetClock(std::int64_t realTicks) { nowTicks = realTicks; }
    const std::vector<Played>& History() const { return history; }
    void ClearHistory() { history.clear(); }

private:
    std::unique_ptr<AudioOutput> output;
    std::vector<Played> history;
    // Headless voices: when each started and how long its clip lasts at its pitch, in ticks of real
    // time, to answer IsPlaying. A voice ends in the first frame at or past its length.
    struct Voice {
        std::int64_t startTicks;
        std::int64_t lengthTicks;
        bool loop;
        bool stopped;
    };
    std::vector<Voice> voices;
    float listenerVolume = 1.0f;
    std::int64_t nowTicks = 0;
};
