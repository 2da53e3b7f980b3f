// app/web/WebRunner.cpp
#include "app/web/WebRunner.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "app/Autoplayer.h"
#include "app/FramePacer.h"
#include "app/RunOutputs.h"
#include "app/RunSetup.h"
#include "app/WindowRunner.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/backends/gl/GlProgram.h"
#include "platform/backends/gl/GlRenderer.h"
#include "platform/backends/openal/OpenAlOutput.h"
#include "platform/backends/web/GestureAudioOutput.h"
#include "platform/backends/web/PageFiles.h"
#include "platform/backends/web/PersistingSettingsStore.h"
#include "platform/backends/web/WebCanvas.h"
#include "platform/backends/web/WebInput.h"
#include "platform/engine/EngineHost.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/StateDump.h"
#include "platform/services/NullLeaderboard.h"

namespace {
using Clock = FramePacer::Clock;

constexpr std::int64_t kFixedFrameTicks = Time::kTicksPerSecond / 30;
constexpr const char* kFontPath = "/fonts/DejaVuSans.ttf";

// Tells the page script how the run ended: the log element's data-done, and a message to show
// when there is one.
void EndPage(const char* message) {
    EM_ASM(
        {
            if (Module.runEnded) {
                Module.runEnded(UTF8ToString($0));
            }
        },
        message);
}

// What the page measured of its frames, for the performance figures (stats=1).
class FrameStats {
public:
    void Frame(double costMs, double sinceLastMs) {
        costs.push_back(costMs);
        if (sinceLastMs > 0.0) {
            intervals.push_back(sinceLastMs);
        }
    }
    void Print(double frameMs) const {
        std::vector<double> sorted = costs;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&sorted](double q) {
            return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, std::size_t(q * sorted.size()))];
        };
        // a frame that came more than half a frame late pushed the next one back: one dropped
        const auto dropped = std::count_if(intervals.begin(), intervals.end(),
                                           [frameMs](double ms) { return ms > 1.5 * frameMs; });
        std::fprintf(stderr, "web-stats: frames %zu, frame ms median %.3f, p95 %.3f, max %.3f, dropped %ld\n",
                     costs.size(), at(0.5), at(0.95), sorted.empty() ? 0.0 : sorted.back(), long(dropped));
    }

private:
    std::vector<double> costs;
    std::vector<double> intervals;
};

class WebRun {
public:
    explicit WebRun(const PageOptions& p) : page(p) {}

    bool Start();
    void Frame();
    std::string Dump() { return StateDump::Write(engine); }

private:
    bool Open();
    bool KeepsGoing();
    void End();

    PageOptions page;
    RunOptions& options = page.run;
    std::unique_ptr<WebCanvas> canvas;
    std::unique_ptr<WebInput> input;
    EngineHost engine{MakeBulletBackend()};
    RunOutputs outputs{engine, options};
    GlRenderer* renderer = nullptr;      // owned by the engine's render system; none unseen
    GestureAudioOutput* audio = nullptr; // owned by the engine's audio system
    RunSetup setup{engine, options};
    FramePacer pacer;
    std::optional<Clock::time_point> due;
    PageFiles files;
    FrameStats stats;
    double lastFrameAt = 0.0;
    bool ended = false;
};

bool WebRun::Open() {
    std::string error;
    canvas = WebCanvas::Open("#canvas", error);
    if (!canvas) {
        std::fprintf(stderr, "pullstar: %s\n", error.c_str());
        EM_ASM({
            if (Module.noWebGl) {
                Module.noWebGl();
            }
        });
        return false;
    }
    // An unseen page (draw=0) has no renderer at all, as a --headless run has none: its frames
    // then do the headless run's work and nothing more (no culling, no font baked at load).
    if (page.draw) {
        try {
            GlRenderer::Options drawing;
            drawing.fontPath = kFontPath;
            drawing.fallbackFonts = false;
            auto backend = std::make_unique<GlRenderer>(drawing);
            renderer = backend.get();
            engine.GetRender().SetBackend(std::move(backend));
        } catch (const GlError& e) {
            std::fprintf(stderr, "pullstar: %s\n", e.what());
            return false;
        }
    }
    input = std::make_unique<WebInput>(*canvas);
    input->OnHidden([] { PageFiles::FlushNow(); });
    if (!page.Scripted()) {
        // a scripted page stays silent, as headless runs are: voices that end by the clock
        // would make its log differ
        auto output = std::make_unique<GestureAudioOutput>();
        audio = output.get();
        engine.GetAudio().SetOutput(std::move(output));
        input->OnFirstGesture([this] { audio->Open(OpenAlOutput::OpenDefault()); });
    }
    return true;
}

bool WebRun::Start() {
    for (const std::string& message : page.messages) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    if (!page.inputScriptText.empty()) {
        std::ofstream(options.inputScript) << page.inputScriptText;
    }
    options.dataDir = PageFiles::kDataDirectory;
    options.assets = "/assets"; // where the page's files put them
    if (!Open()) {
        EndPage("");
        return false;
    }
    setup.WrapStore([this](std::unique_ptr<SettingsStore> store) -> std::unique_ptr<SettingsStore> {
        return std::make_unique<PersistingSettingsStore>(std::move(store), [this] { files.Changed(); });
    });
    if (setup.Prepare("/pullstar", nullptr, outputs)) {
        EndPage("The game could not start; the console says why.");
        return false;
    }
    PageFiles::FlushNow(); // the address's settings, and a store set aside, are kept at once
    return true;
}

bool WebRun::KeepsGoing() {
    const bool framesLeft = !options.frames || engine.GetTime().FrameCount() < *options.frames;
    return !engine.QuitRequested() && framesLeft && !(setup.Bot() && setup.Bot()->Done());
}

void WebRun::Frame() {
    if (ended) {
        return;
    }
    const bool scripted = page.Scripted();
    const Clock::time_point now = Clock::now();
    if (!scripted && due && now < *due) {
        return; // the display runs faster than the game's target: this one is skipped
    }
    canvas->FitToPage();
    const WebInput::Events events = input->Poll(engine.Feed());
    const long long frame = engine.GetTime().FrameCount() + 1;
    if (events.focusLost) {
        PauseForBackground(engine);
    }
    setup.Script().Deliver(engine, frame);
    Autoplayer* bot = setup.Bot();
    if (bot) {
        bot->BeforeFrame();
    }
    const PixelRect area = canvas->GameArea();
    if (renderer) {
        renderer->SetFrameSize(area.w, area.h);
    }
    const std::int64_t ticks = scripted ? kFixedFrameTicks : pacer.FrameTicks(now);
    outputs.BeforeFrame(frame, scripted ? std::nullopt : std::optional<std::int64_t>(ticks));
    const double start = emscripten_get_now();
    try {
        engine.RunFrame(ticks);
    } catch (const std::runtime_error& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        End();
        return;
    }
    stats.Frame(emscripten_get_now() - start, lastFrameAt > 0.0 ? start - lastFrameAt : 0.0);
    lastFrameAt = start;
    if (bot) {
        bot->AfterFrame();
    }
    outputs.AfterFrame(frame, bot);
    setup.AfterFrame();
    if (page.draw) {
        const Vector2 drawable = canvas->DrawableSize();
        renderer->Present(int(drawable.x), int(drawable.y), area);
        if (frame == 1) {
            EM_ASM({
                if (Module.firstFrame) {
                    Module.firstFrame();
                }
            });
        }
    }
    files.Flush();
    if (!scripted) {
        due = pacer.NextFrameDue(Clock::now(), engine.GetTime().TargetFrameRate());
    }
    if (!KeepsGoing()) {
        End();
    }
}

void WebRun::End() {
    ended = true;
    emscripten_cancel_main_loop();
    const bool quit = engine.QuitRequested();
    engine.Shutdown();
    // the leaderboard client goes as at a desktop quit: what is unsent gets its last try
    engine.SetLeaderboard(std::make_unique<NullLeaderboard>());
    outputs.Finish(0);
    PageFiles::FlushNow();
    if (options.stats) {
        stats.Print(1000.0 / 30.0);
    }
    EndPage(quit ? "Thanks for playing. Reload the page to play again." : "");
}

WebRun* run = nullptr; // lives as long as the page

void RunFrame() {
    run->Frame();
}
} // namespace

// The page's --dump: the state of the scene as JSON, for tests that look into the game.
extern "C" EMSCRIPTEN_KEEPALIVE const char* PullstarDump() {
    static std::string text;
    text = run ? run->Dump() : std::string("{}");
    return text.c_str();
}

void RunPage(const PageOptions& page) {
    run = new WebRun(page);
    if (!run->Start()) {
        return;
    }
    // scripted: 30 timer frames a second, which a browser under virtual time runs at once;
    // played: every display frame, of which Frame() skips those the target does not want
    emscripten_set_main_loop(RunFrame, page.Scripted() ? 30 : 0, 0);
    if (page.burst) {
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    }
}
