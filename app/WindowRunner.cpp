// app/WindowRunner.cpp
#include "app/WindowRunner.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "app/Assets.h"
#include "app/GameSetup.h"
#include "app/InputScript.h"
#include "app/Services.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Object.h"
#include "platform/SceneLoader.h"

#if PULLSTAR_HAS_WINDOW
#include "platform/AudioSystem.h"
#include "platform/RenderSystem.h"
#include "platform/backends/gl/GlProgram.h"
#include "platform/backends/gl/GlRenderer.h"
#include "platform/backends/gl/PngFile.h"
#include "platform/backends/openal/OpenAlOutput.h"
#include "platform/backends/sdl/SdlWindow.h"
#endif

namespace {
// Reads a component's bool fields by name through its reflection list, so this file needs no
// game header.
class BoolFieldReader final : public FieldVisitor {
public:
    explicit BoolFieldReader(std::string wanted) : name(std::move(wanted)) {}
    bool found = false;
    bool value = false;

    void Field(const char* field, bool& v) override {
        if (name == field) {
            found = true;
            value = v;
        }
    }
    void Field(const char*, int&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, std::string&) override {}
    void Field(const char*, Vector2&) override {}
    void Field(const char*, Vector3&) override {}
    void Field(const char*, Color&) override {}
    void Field(const char*, Gradient&) override {}
    void Field(const char*, LayerMask&) override {}
    void Field(const char*, std::vector<std::string>&) override {}
    void Field(const char*, std::vector<AnimationState>&) override {}
    void Field(const char*, std::shared_ptr<AudioClip>&) override {}
    void Field(const char*, std::shared_ptr<Mesh>&) override {}
    void Field(const char*, Material&) override {}

protected:
    void RefField(const char*, const RefSlot&) override {}
    void RefListField(const char*, const RefListSlot&) override {}

private:
    std::string name;
};

bool ReadBool(Component& component, const std::string& field) {
    BoolFieldReader reader(field);
    component.Fields(reader);
    return reader.found && reader.value;
}

Component* FindGameManager(const Scene& scene) {
    const Object* object = scene.Find("GameManager");
    if (!object) {
        return nullptr;
    }
    for (const auto& c : object->Components()) {
        if (c->TypeName() == "GameManager") {
            return c.get();
        }
    }
    return nullptr;
}
} // namespace

bool PauseForBackground(Engine& engine) {
    Component* manager = FindGameManager(engine.GetScene());
    if (!manager || !manager->IsActiveAndEnabled()) {
        return false;
    }
    if (!ReadBool(*manager, "playing") || ReadBool(*manager, "showingOptionsMenu")) {
        return false;
    }
    const ComponentRegistry::Action* options =
        ComponentRegistry::Get().FindAction(*manager, "OptionsPressed");
    if (!options) {
        return false;
    }
    options->run(*manager, {});
    return true;
}

#if PULLSTAR_HAS_WINDOW

namespace {
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kFixedFrameTicks = Time::kTicksPerSecond / 30;
// A stall (a dragged window, a debugger) counts as one long frame, not as many physics steps.
constexpr std::int64_t kLongestFrameTicks = Time::kTicksPerSecond / 10;
constexpr int kUncappedFrameRate = 60;

std::int64_t ToTicks(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count() * Time::kTicksPerSecond / 1000000;
}

unsigned long long ClockSeed() {
    return static_cast<unsigned long long>(Clock::now().time_since_epoch().count());
}
} // namespace

bool WindowAvailable() {
    return SdlWindow::DisplayAvailable();
}

int RunWindowed(const RunOptions& options, const WindowOptions& windowOptions,
                const std::string& executablePath) {
    const bool takingScreenshot = !windowOptions.screenshot.empty();
    std::string error;
    SdlWindow::Options open;
    open.fullscreen = windowOptions.fullscreen;
    // the window outlives the engine, whose renderer needs its context to the end
    const std::unique_ptr<SdlWindow> window = SdlWindow::Open(open, error);
    if (!window) {
        std::fprintf(stderr, "pullstar: %s\n", error.c_str());
        return 2;
    }

    Engine engine;
    GlRenderer* renderer = nullptr;
    try {
        GlRenderer::Options drawing;
        if (takingScreenshot) {
            drawing.width = kScreenWidth; // screenshots have the size of the game's own screen
            drawing.height = kScreenHeight;
        }
        auto backend = std::make_unique<GlRenderer>(drawing);
        renderer = backend.get();
        engine.GetRender().SetBackend(std::move(backend));
    } catch (const GlError& e) {
        std::fprintf(stderr, "pullstar: %s\n", e.what());
        return 2;
    }
    engine.GetAudio().SetOutput(OpenAlOutput::OpenDefault());

    const unsigned long long seed = options.seed ? *options.seed : ClockSeed();
    if (!options.seed) {
        std::fprintf(stderr, "seed: %llu\n", seed);
    }
    engine.GetRandom().Seed(seed);

    std::ofstream logFile;
    if (!options.logFile.empty()) {
        logFile.open(options.logFile);
        if (!logFile) {
            std::fprintf(stderr, "pullstar: cannot write the log file %s\n", options.logFile.c_str());
            return 2;
        }
    }
    engine.GetLog().KeepLines(false);
    engine.GetLog().SetSink([&logFile](const Log::Line& line) {
        std::fwrite(line.text.data(), 1, line.text.size(), stdout);
        std::fputc('\n', stdout);
        if (logFile) {
            logFile << line.text << '\n';
        }
    });

    const std::string assets = FindAssetsDir(executablePath, options.assets);
    const std::string scenePath = options.scene.empty() ? assets + "/scenes/game.json" : options.scene;
    InputScript script;
    std::shared_ptr<SceneLoader> loader;
    try {
        if (!options.inputScript.empty()) {
            script = InputScript::Load(options.inputScript);
        }
        InstallServices(engine, options);
        loader = SetUpGame(engine, scenePath, assets);
        engine.LoadSceneNow(0);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }

    int exitCode = 0;
    bool shotTaken = false;
    Clock::time_point last = Clock::now();
    Clock::time_point deadline = last;
    try {
        while (!engine.QuitRequested() &&
               (!options.frames || engine.GetTime().FrameCount() < *options.frames)) {
            const SdlWindow::Events events = window->Poll(engine.GetInput());
            if (events.quit) {
                break;
            }
            if (events.focusLost) {
                PauseForBackground(engine);
            }
            const long long frame = engine.GetTime().FrameCount() + 1;
            script.Deliver(engine, frame);

            // Screenshots step like the headless runner, so frame N shows what a headless frame N is.
            const Clock::time_point now = Clock::now();
            const std::int64_t ticks =
                takingScreenshot ? kFixedFrameTicks
                                 : std::clamp(ToTicks(now - last), std::int64_t(1), kLongestFrameTicks);
            last = now;
            if (!takingScreenshot) {
                const PixelRect area = window->GameArea();
                renderer->SetFrameSize(area.w, area.h);
            }
            engine.RunFrame(frame == 1 && !takingScreenshot ? kFixedFrameTicks : ticks);

            const Vector2 drawable = window->DrawableSize();
            renderer->Present(int(drawable.x), int(drawable.y), window->GameArea());
            window->SwapBuffers();

            if (takingScreenshot && frame == windowOptions.screenshotFrame) {
                if (!WritePng(windowOptions.screenshot, renderer->ReadFrame())) {
                    std::fprintf(stderr, "pullstar: cannot write the screenshot %s\n",
                                 windowOptions.screenshot.c_str());
                    exitCode = 2;
                }
                shotTaken = true;
                break;
            }
            if (!takingScreenshot) {
                // sleep to the next frame's start; a frame that ran late starts the count again
                const int target = engine.GetTime().TargetFrameRate();
                const auto period =
                    std::chrono::microseconds(1000000 / (target > 0 ? target : kUncappedFrameRate));
                deadline += period;
                const Clock::time_point after = Clock::now();
                if (deadline < after - period) {
                    deadline = after;
                }
                std::this_thread::sleep_until(deadline);
            }
        }
    } catch (const std::runtime_error& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        exitCode = 2;
    }
    if (takingScreenshot && !shotTaken && exitCode == 0) {
        std::fprintf(stderr, "pullstar: the run ended before frame %lld; no screenshot was taken\n",
                     windowOptions.screenshotFrame);
        exitCode = 2;
    }
    engine.Shutdown();
    std::fflush(stdout);
    engine.GetRender().SetBackend(nullptr); // GL objects go while the context is current
    return exitCode;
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
