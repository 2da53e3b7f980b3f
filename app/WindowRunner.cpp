// app/WindowRunner.cpp
#include "app/WindowRunner.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "app/Autoplayer.h"
#include "app/FramePacer.h"
#include "app/RunOutputs.h"
#include "app/RunSetup.h"
#include "app/ScratchDataDirectory.h"
#include "app/StopSignals.h"
#include "game/flow/GameManager.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/engine/EngineHost.h"
#include "platform/scene/Object.h"

#if PULLSTAR_HAS_WINDOW
#include "platform/audio/AudioSystem.h"
#include "platform/backends/gl/GlProgram.h"
#include "platform/backends/gl/GlRenderer.h"
#include "platform/backends/gl/PngFile.h"
#include "platform/backends/openal/OpenAlOutput.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "platform/render/RenderSystem.h"
#endif

bool PauseForBackground(Engine& engine) {
    const Object* object = engine.GetScene().Find("GameManager");
    GameManager* manager = object ? object->GetComponent<GameManager>() : nullptr;
    if (!manager || !manager->IsActiveAndEnabled() || !manager->playing || manager->showingOptionsMenu) {
        return false;
    }
    manager->OptionsPressed();
    return true;
}

#if PULLSTAR_HAS_WINDOW

namespace {
using Clock = FramePacer::Clock;

constexpr std::int64_t kFixedFrameTicks = Time::kTicksPerSecond / 30;

// When a capture run takes its picture: at a frame, or that many frames after a tag first shows.
class Capture {
public:
    explicit Capture(const WindowOptions& o) : options(o), from(o.screenshotTag.empty() ? 0 : -1) {}

    bool Due(long long frame) const { return from >= 0 && frame == from + options.screenshotFrame; }
    // Notes the first frame whose scene holds an object with the awaited tag.
    void Watch(const Scene& scene, long long frame) {
        if (from < 0 && scene.FindWithTag(options.screenshotTag)) {
            from = frame;
        }
    }
    // The frame as a PNG for the outputs to write when the run ends.
    int Take(const Image& image, RunOutputs& outputs) {
        taken = true;
        std::string png = EncodePng(image);
        if (png.empty()) {
            std::fprintf(stderr, "pullstar: the screenshot's frame could not be read back\n");
            return 2;
        }
        outputs.TakeScreenshot(std::move(png));
        return 0;
    }
    bool Taken() const { return taken; }
    const WindowOptions& Options() const { return options; }

private:
    const WindowOptions& options;
    long long from; // the frame the count starts from; -1 while the tag has not shown
    bool taken = false;
};
// One run of the game in the window, from opening it to the normal end.
class WindowRun {
public:
    WindowRun(const RunOptions& o, const WindowOptions& w)
        : options(o), capture(w), capturing(!w.screenshot.empty()) {
        outputs.WantScreenshot(w.screenshot);
    }

    // The window, the drawing and the sound, the log, the services and the scene; an exit code
    // when something cannot be had.
    std::optional<int> Start(const std::string& executablePath);
    // Frames until the game quits, the window closes, the frame limit or the bot's last game, or
    // the screenshot is written.
    int Play();

private:
    bool OpenWindow();
    bool KeepsGoing();
    void PlayFrame(long long frame);
    void Show();

    const RunOptions& options;
    Capture capture;
    const bool capturing;
    // the window outlives the engine, whose renderer needs its context to the end
    std::unique_ptr<SdlWindow> window;
    EngineHost engine{MakeBulletBackend()};
    GlRenderer* renderer = nullptr; // owned by the engine's render system
    RunOutputs outputs{engine, options};
    RunSetup setup{engine, options};
    FramePacer pacer;
};

bool WindowRun::OpenWindow() {
    std::string error;
    SdlWindow::Options open;
    open.fullscreen = capture.Options().fullscreen;
    open.hidden = capturing;
    window = SdlWindow::Open(open, error);
    if (!window) {
        std::fprintf(stderr, "pullstar: %s\n", error.c_str());
        return false;
    }
    try {
        GlRenderer::Options drawing;
        drawing.fontPath = capture.Options().font;
        if (capturing) {
            drawing.width = kScreenWidth; // screenshots have the size of the game's own screen
            drawing.height = kScreenHeight;
        }
        auto backend = std::make_unique<GlRenderer>(drawing);
        renderer = backend.get();
        renderer->SetDrawing(!capturing); // a capture draws only its picture's frame
        engine.GetRender().SetBackend(std::move(backend));
    } catch (const GlError& e) {
        std::fprintf(stderr, "pullstar: %s\n", e.what());
        return false;
    }
    if (!capturing) {
        // a capture stays silent: voices that end by the clock would make it differ from headless
        engine.GetAudio().SetOutput(OpenAlOutput::OpenDefault());
    }
    return true;
}

std::optional<int> WindowRun::Start(const std::string& executablePath) {
    if (!OpenWindow()) {
        return 2;
    }
    if (const std::optional<int> failed = setup.Prepare(executablePath, nullptr, outputs)) {
        return failed;
    }
    std::string error;
    if (!window->SetIcon(setup.AssetsDir() + "/icons/pullstar-64.png", error)) {
        std::fprintf(stderr, "pullstar: %s; the window has no icon\n", error.c_str());
    }
    return std::nullopt;
}

bool WindowRun::KeepsGoing() {
    const bool framesLeft = !options.frames || engine.GetTime().FrameCount() < *options.frames;
    return !engine.QuitRequested() && framesLeft && !(setup.Bot() && setup.Bot()->Done()) &&
           !StopSignals::Caught() && !outputs.Failed();
}

void WindowRun::PlayFrame(long long frame) {
    setup.Script().Deliver(engine, frame);
    if (Autoplayer* bot = setup.Bot()) {
        bot->BeforeFrame();
    }
    if (capturing) {
        renderer->SetDrawing(capture.Due(frame));
    } else {
        const PixelRect area = window->GameArea();
        renderer->SetFrameSize(area.w, area.h);
    }
    // a capture steps like the headless runner, so its frame N is the headless frame N
    const std::int64_t ticks = capturing ? kFixedFrameTicks : pacer.FrameTicks(Clock::now());
    outputs.BeforeFrame(frame, ticks);
    engine.RunFrame(ticks);
    if (Autoplayer* bot = setup.Bot()) {
        bot->AfterFrame();
    }
    outputs.AfterFrame(frame, setup.Bot());
    setup.AfterFrame();
}

void WindowRun::Show() {
    const Vector2 drawable = window->DrawableSize();
    renderer->Present(int(drawable.x), int(drawable.y), window->GameArea());
    window->SwapBuffers();
    std::this_thread::sleep_until(pacer.NextFrameDue(Clock::now(), engine.GetTime().TargetFrameRate()));
}

int WindowRun::Play() {
    int exitCode = 0;
    try {
        while (KeepsGoing()) {
            const SdlWindow::Events events = window->Poll(engine.Feed());
            if (events.quit) {
                break;
            }
            const long long frame = engine.GetTime().FrameCount() + 1;
            if (events.focusLost) {
                PauseForBackground(engine);
                outputs.FocusLost(frame);
            }
            PlayFrame(frame);
            if (!capturing) {
                Show();
            } else if (capture.Due(frame)) {
                exitCode = capture.Take(renderer->ReadFrame(), outputs);
                break;
            } else {
                capture.Watch(engine.GetScene(), frame);
            }
        }
    } catch (const std::runtime_error& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        exitCode = 2;
    }
    if (capturing && !capture.Taken() && exitCode == 0) {
        std::fprintf(stderr,
                     "pullstar: the run ended before the screenshot's frame; no screenshot was taken\n");
        exitCode = 2;
    }
    engine.Shutdown();
    exitCode = outputs.Finish(exitCode);
    engine.GetRender().SetBackend(nullptr); // GL objects go while the context is current
    return exitCode;
}
} // namespace

bool WindowAvailable() {
    return SdlWindow::DisplayAvailable();
}

int RunWindowed(const RunOptions& requested, const WindowOptions& windowOptions,
                const std::string& executablePath) {
    if (const std::optional<int> refused = RunSetup::RefuseCombination(requested, true)) {
        return *refused;
    }
    RunOptions options = requested;
    std::unique_ptr<ScratchDataDirectory> scratch; // outlives the run's engine
    RunSetup::KeepBotOffTheUsersStore(options, scratch);
    const StopSignals signals;
    WindowRun run(options, windowOptions);
    if (const std::optional<int> failed = run.Start(executablePath)) {
        return *failed;
    }
    return StopSignals::ExitCode(run.Play());
}

#else

bool WindowAvailable() {
    return false;
}

int RunWindowed(const RunOptions&, const WindowOptions&, const std::string&) {
    std::fprintf(stderr, "pullstar: this build has no window\n");
    return 2;
}

#endif
