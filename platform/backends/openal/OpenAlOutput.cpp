// platform/backends/openal/OpenAlOutput.cpp
#include "platform/backends/openal/OpenAlOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#if !defined(__EMSCRIPTEN__) // the browser's OpenAL has no loopback device
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

namespace {
// Opening a device lets the system's sound libraries print their own complaints when there is
// no card; the game says it once, in its own words, instead.
class QuietStderr {
public:
    // Pending text is flushed first so it still reaches the real stderr. The redirect happens only
    // when both descriptors were obtained; without a saved copy there would be no way to bring
    // stderr back.
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (saved >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        // After dup2 the standard descriptor refers to /dev/null by itself, so this extra one can
        // go.
        if (null >= 0) {
            close(null);
        }
    }
    // The flush comes before the restore, so what is still buffered goes wherever stderr points
    // now and not to the restored one.
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
    }
    // A copy would restore and close the same saved descriptor a second time.
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved = -1;
};

struct Source {
    ALuint id = 0;
    int voice = -1; // the voice it is playing, or -1
    // Taken from the counter Impl::starts, so a smaller number means an earlier start; FreeSource
    // compares it to find the oldest.
    unsigned long long started = 0;
    bool loop = false;
};
} // namespace

// Owns the device, the context, a fixed pool of sources and the uploaded buffers. A voice number
// is only a label on a source: when the source is reused the label is overwritten, and the old
// voice then counts as ended.
struct OpenAlOutput::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
#if !defined(__EMSCRIPTEN__)
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
#endif
    std::vector<Source> sources;
    // a clip is known by its address and what it holds, so a new clip at a freed address is new
    std::map<std::tuple<const AudioClip*, std::string, std::size_t, int>, ALuint> buffers;
    int nextVoice = 0;
    unsigned long long starts = 0;

    // The order matters. The context must be current for the al calls, a buffer cannot be deleted
    // while a source still holds it, a context should not be current when destroyed, and the
    // device closes only once its context is gone. The null checks let a half-opened Impl be
    // dropped as it is.
    ~Impl() {
        if (context) {
            alcMakeContextCurrent(context);
            for (Source& s : sources) {
                alSourceStop(s.id);
                alDeleteSources(1, &s.id);
            }
            for (auto& [key, buffer] : buffers) {
                alDeleteBuffers(1, &buffer);
            }
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) {
            alcCloseDevice(device);
        }
    }

    // OpenAL's current context is shared by the whole process, so the public methods select this
    // one before they touch sources; a second output may have selected its own.
    void Current() const {
        alcMakeContextCurrent(context);
    }

    bool Sounding(const Source& s) const {
        ALint state = AL_STOPPED;
        alGetSourcei(s.id, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    // Uploads a clip on its first use and returns the same buffer afterwards. Buffers stay until
    // Impl is destroyed.
    ALuint BufferFor(const AudioClip& clip) {
        const std::vector<float>& samples = clip.Samples();
        const auto key = std::make_tuple(&clip, clip.name, samples.size(), clip.sampleRate);
        if (const auto it = buffers.find(key); it != buffers.end()) {
            return it->second;
        }
        std::vector<ALshort> pcm(samples.size());
        std::transform(samples.begin(), samples.end(), pcm.begin(), [](float s) {
            // Clamping comes before scaling so loud samples cannot wrap around in 16 bits: 1.0 and
            // 1.7 both give 32767, -1.0 gives -32767, 0.5 gives 16384.
            return static_cast<ALshort>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        });
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(ALshort)),
                     clip.sampleRate);
        buffers[key] = buffer;
        return buffer;
    }

    // A free source; when every one sounds, the oldest one-shot gives way (music last).
    Source& FreeSource() {
        Source* best = nullptr;
        for (Source& s : sources) {
            if (!Sounding(s)) {
                return s;
            }
            // A one-shot beats a loop whatever their ages, and within the same kind the earlier
            // start wins. With a loop started 1st and one-shots started 5th and 3rd, the choice
            // moves from the loop to 5 and ends at 3.
            const bool better =
                !best || (best->loop && !s.loop) || (best->loop == s.loop && s.started < best->started);
            if (better) {
                best = &s;
            }
        }
        // The pool must not be empty, or best would still be null here; MakeContext fills it with
        // kVoices sources.
        alSourceStop(best->id);
        return *best;
    }

    Source* Find(int voice) {
        for (Source& s : sources) {
            if (s.voice == voice) {
                return &s;
            }
        }
        return nullptr;
    }

    // Needs the device to be open. On false the caller drops the Impl, whose destructor releases
    // whatever was made.
    bool MakeContext(const ALCint* attributes) {
        context = alcCreateContext(device, attributes);
        if (!context || !alcMakeContextCurrent(context)) {
            return false;
        }
        sources.resize(OpenAlOutput::kVoices);
        for (Source& s : sources) {
            alGenSources(1, &s.id);
            alSourcei(s.id, AL_SOURCE_RELATIVE, AL_TRUE); // every sound plays at the listener
            alSource3f(s.id, AL_POSITION, 0.0f, 0.0f, 0.0f);
        }
        // OpenAL keeps the first error until it is read, so this one check covers the whole loop
        // above.
        return alGetError() == AL_NO_ERROR;
    }
};

OpenAlOutput::OpenAlOutput(std::unique_ptr<Impl> i) : impl(std::move(i)) {}

// Defaulted here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
OpenAlOutput::~OpenAlOutput() = default;

std::unique_ptr<OpenAlOutput> OpenAlOutput::OpenDefault() {
    auto impl = std::make_unique<Impl>();
    {
        // The inner block ends before EngineMessage runs, so stderr is back in time for the game's
        // own line.
        const QuietStderr quiet;
        impl->device = alcOpenDevice(nullptr);
    }
    if (!impl->device || !impl->MakeContext(nullptr)) {
        EngineMessage("no audio device; the game plays on in silence");
        return nullptr;
    }
    return std::unique_ptr<OpenAlOutput>(new OpenAlOutput(std::move(impl)));
}

std::unique_ptr<OpenAlOutput> OpenAlOutput::OpenLoopback([[maybe_unused]] int sampleRate) {
#if defined(__EMSCRIPTEN__)
    return nullptr;
#else
    // Asked of the null device, since the extension's functions are needed before a device exists.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        return nullptr;
    }
    const auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto impl = std::make_unique<Impl>();
    impl->loopback = true;
    impl->renderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    impl->device = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!impl->device || !impl->renderSamples) {
        return nullptr;
    }
    // One float per frame is the layout Render relies on when it sizes its vector; the final 0
    // ends the list.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_MONO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 sampleRate,
                                 0};
    if (!impl->MakeContext(attributes)) {
        return nullptr;
    }
    return std::unique_ptr<OpenAlOutput>(new OpenAlOutput(std::move(impl)));
#endif
}

int OpenAlOutput::Start(const AudioClip& clip, float pitch, float gain, bool loop) {
    // A number is used up even when nothing will sound, so the caller gets a fresh voice in either
    // case.
    const int voice = impl->nextVoice++;
    // Written as a negated comparison so that a NaN pitch is refused as well.
    if (clip.Samples().empty() || clip.sampleRate <= 0 || !(pitch > 0.0f)) {
        return voice; // nothing to hear: a voice that has already ended
    }
    impl->Current();
    Source& s = impl->FreeSource();
    // OpenAL refuses to change the buffer of a playing source, so the stop has to come before
    // AL_BUFFER.
    alSourceStop(s.id);
    alSourcei(s.id, AL_BUFFER, static_cast<ALint>(impl->BufferFor(clip)));
    alSourcef(s.id, AL_PITCH, pitch);
    alSourcef(s.id, AL_GAIN, std::max(gain, 0.0f));
    alSourcei(s.id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(s.id);
    // This overwrites the label of the voice that had the source before, so Stop and IsPlaying no
    // longer find that one.
    s.voice = voice;
    s.loop = loop;
    s.started = ++impl->starts;
    return voice;
}

// A voice that was never audible, or whose source was reused, is not found and nothing happens.
void OpenAlOutput::Stop(int voice) {
    impl->Current();
    if (Source* s = impl->Find(voice)) {
        alSourceStop(s->id);
        s->voice = -1;
    }
}

bool OpenAlOutput::IsPlaying(int voice) const {
    impl->Current();
    const Source* s = impl->Find(voice);
    return s && impl->Sounding(*s);
}

void OpenAlOutput::SetListenerGain(float gain) {
    impl->Current();
    alListenerf(AL_GAIN, std::max(gain, 0.0f));
}

// Returns one sample per requested frame: zeros when the device is not a loopback one, and an
// empty vector for zero or negative counts.
std::vector<float> OpenAlOutput::Render(int frames) {
    std::vector<float> samples(static_cast<std::size_t>(std::max(frames, 0)));
#if !defined(__EMSCRIPTEN__)
    if (impl->loopback && frames > 0) {
        impl->Current();
        impl->renderSamples(impl->device, samples.data(), frames);
    }
#endif
    return samples;
}

int OpenAlOutput::SoundingVoices() const {
    impl->Current();
    return static_cast<int>(std::count_if(impl->sources.begin(), impl->sources.end(),
                                          [this](const Source& s) { return impl->Sounding(s); }));
}
