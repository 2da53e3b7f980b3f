// bench/render.cpp — one frame drawn at 1280×720 (multisampled, as the game draws) under the
// machine's GL (llvmpipe under Xvfb): a busy scene of the game's own templates (5 stars, 5
// goals, 3 hazards, 1000 debris cubes, the menu over them) against an empty frame of the same
// size. Reports both, their ratio and the busy frame's draw calls, which must stay at or below 60.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Assets.h"
#include "app/GameSetup.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/engine/EngineHost.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Object.h"
#include "platform/scene/SceneLoader.h"

#if PULLSTAR_HAS_WINDOW
#include "platform/backends/gl/GlRenderer.h"
#include "platform/backends/sdl/SdlWindow.h"

namespace {
constexpr int kDrawCallLimit = 60;

std::string executable;
std::unique_ptr<SdlWindow> window;

// Where a screen point of the camera meets the ground (y = 0).
Vector3 Ground(const Camera& camera, Vector2 screen) {
    const Ray ray = camera.ScreenPointToRay(screen);
    const float t = ray.direction.y < -1e-4f ? -ray.origin.y / ray.direction.y : 20.0f;
    return ray.origin + ray.direction * t;
}

struct Frame {
    EngineHost engine{MakeBulletBackend()};
    GlRenderer* renderer = nullptr;
    std::shared_ptr<SceneLoader> loader;

    Frame() {
        auto backend = std::make_unique<GlRenderer>(GlRenderer::Options{});
        renderer = backend.get();
        engine.GetRender().SetBackend(std::move(backend));
    }
    // Starts what was made and freezes game time, so nothing moves between the timed frames.
    void Settle() {
        engine.GetTime().SetTimeScale(0.0f);
        engine.RunFrame();
    }
    void Draw() {
        engine.GetRender().Frame(engine);
        renderer->Finish();
    }
};

void Place(Scene& scene, const char* templateName, const Vector3& at) {
    if (const Object* original = scene.FindTemplate(templateName)) {
        Object& copy = scene.Instantiate(*original, at, Quaternion::Identity());
        copy.SetActive(true);
    } else {
        std::fprintf(stderr, "render: the scene has no template %s\n", templateName);
    }
}

std::unique_ptr<Frame> BusyFrame() {
    auto frame = std::make_unique<Frame>();
    const std::string assets = FindAssetsDir(executable, "");
    frame->loader = SetUpGame(frame->engine, assets + "/scenes/game.json", assets);
    frame->engine.LoadSceneNow(0);
    frame->engine.RunFrame(); // the menu is up
    Scene& scene = frame->engine.GetScene();
    const Camera& camera = *frame->engine.GetRender().MainCamera(scene);
    for (int i = 0; i < 5; ++i) {
        Place(scene, "Star", Ground(camera, {200.0f + 220.0f * i, 470.0f}));
        Place(scene, "Goal", Ground(camera, {260.0f + 200.0f * i, 300.0f}) + Vector3(0, 1, 0));
    }
    const char* hazards[] = {"Bomb", "Transporter", "Launcher"};
    for (int i = 0; i < 3; ++i) {
        Place(scene, hazards[i], Ground(camera, {340.0f + 300.0f * i, 600.0f}));
    }
    // a burst of debris over the middle of the view, in the air as an explosion throws it
    for (int i = 0; i < 1000; ++i) {
        const Vector3 at = Ground(camera, {240.0f + float(i % 40) * 20.0f, 180.0f + float(i / 40) * 18.0f});
        Place(scene, "DebrisCube", at + Vector3(0, 0.3f + float(i % 5) * 0.4f, 0));
    }
    frame->Settle();
    return frame;
}

std::unique_ptr<Frame> EmptyFrame() {
    auto frame = std::make_unique<Frame>();
    frame->engine.GetScene().CreateObject("Camera").AddComponent<Camera>();
    frame->Settle();
    return frame;
}

struct Measured {
    double busyMs = 0.0, emptyMs = 0.0;       // wall time per frame
    double busyCpuMs = 0.0, emptyCpuMs = 0.0; // CPU time per frame, every thread of the process
    int drawCalls = 0, drawn = 0;
} measured;

void BM_BusyFrame(benchmark::State& state) {
    const auto frame = BusyFrame();
    for (auto _ : state) {
        frame->Draw();
    }
    const RenderStats& stats = frame->engine.GetRender().Stats();
    state.counters["drawCalls"] = stats.drawCalls;
    state.counters["renderersDrawn"] = stats.drawn;
    measured.drawCalls = stats.drawCalls;
    measured.drawn = stats.drawn;
}

void BM_EmptyFrame(benchmark::State& state) {
    const auto frame = EmptyFrame();
    for (auto _ : state) {
        frame->Draw();
    }
    state.counters["drawCalls"] = frame->engine.GetRender().Stats().drawCalls;
}

// The GL driver draws on threads of its own (llvmpipe), so the CPU time is the whole process's.
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();

// Keeps each benchmark's time per frame for the summary line.
class Collecting : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double unit = run.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6;
            const bool busy = run.benchmark_name().find("Busy") != std::string::npos;
            (busy ? measured.busyMs : measured.emptyMs) = run.GetAdjustedRealTime() * unit;
            (busy ? measured.busyCpuMs : measured.emptyCpuMs) = run.GetAdjustedCPUTime() * unit;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char** argv) {
    executable = argv[0];
    benchmark::Initialize(&argc, argv);
    std::string error;
    SdlWindow::Options options;
    options.hidden = true;
    window = SdlWindow::DisplayAvailable() ? SdlWindow::Open(options, error) : nullptr;
    if (!window) {
        std::printf("render: no display to draw on (run under xvfb-run); nothing measured\n");
        return 0;
    }
    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool withinLimit = measured.drawCalls <= kDrawCallLimit;
    const auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
    std::printf(
        "render: busy frame %.2f ms, empty frame %.2f ms, ratio %.2f (CPU of all threads: %.2f ms and "
        "%.2f ms, ratio %.2f); %d renderers in %d draw calls (limit %d)%s\n",
        measured.busyMs, measured.emptyMs, ratio(measured.busyMs, measured.emptyMs), measured.busyCpuMs,
        measured.emptyCpuMs, ratio(measured.busyCpuMs, measured.emptyCpuMs), measured.drawn,
        measured.drawCalls, kDrawCallLimit, withinLimit ? "" : " - OVER THE LIMIT");
    benchmark::Shutdown();
    window.reset();
    return withinLimit ? 0 : 1;
}

#else
int main() {
    std::printf("render: this build has no window; nothing measured\n");
    return 0;
}
#endif
