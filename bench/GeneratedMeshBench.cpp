// bench/GeneratedMeshBench.cpp — what generated discs and rings cost the main thread: one build
// of each at its default size, and whole headless frames with rings that pulse (rebuilt every
// frame) against rings that hold still.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/GameComponents.h"
#include "game/effects/BuildCircleMesh.h"
#include "game/effects/BuildFilledCircleMesh.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/engine/EngineHost.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"

namespace {

// `count` objects named "Shape0", "Shape1", ... each carrying one component block.
void LoadShapes(EngineHost& engine, int count, const std::string& component) {
    RegisterGameComponents(ComponentRegistry::Get());
    std::string objects;
    for (int i = 0; i < count; ++i) {
        objects += (i ? ", " : "") + std::string(R"({"name": "Shape)") + std::to_string(i) +
                   R"(", "components": [)" + component + "]}";
    }
    const auto loader =
        std::make_shared<SceneLoader>(SceneLoader::FromText(R"({"objects": [)" + objects + "]}", "bench"));
    engine.SetSceneBuilder([loader](Engine& e, int) { loader->Build(e); });
    engine.LoadSceneNow(0);
    engine.RunFrame();
}

void RingBuild(benchmark::State& state) {
    EngineHost engine{MakeBulletBackend()};
    LoadShapes(engine, 1, R"({"type": "BuildCircleMesh", "addCaps": true, "endAngle": 300})");
    auto& ring = *engine.GetScene().Find("Shape0")->GetComponent<BuildCircleMesh>();
    for (auto _ : state) {
        ring.RecalculateMesh(ring.uv1, ring.uv2, true);
    }
}
BENCHMARK(RingBuild);

void DiscBuild(benchmark::State& state) {
    EngineHost engine{MakeBulletBackend()};
    LoadShapes(engine, 1, R"({"type": "BuildFilledCircleMesh"})");
    auto& disc = *engine.GetScene().Find("Shape0")->GetComponent<BuildFilledCircleMesh>();
    for (auto _ : state) {
        disc.RecalculateMesh();
    }
}
BENCHMARK(DiscBuild);

// A whole frame with 20 rings; argument 1 makes them pulse.
void FrameWithRings(benchmark::State& state) {
    EngineHost engine{MakeBulletBackend()};
    const bool pulsing = state.range(0) != 0;
    LoadShapes(engine, 20,
               pulsing ? R"({"type": "BuildCircleMesh", "innerSinTime": 2, "outerSinTime": 3})"
                       : R"({"type": "BuildCircleMesh"})");
    for (auto _ : state) {
        engine.RunFrame();
    }
    state.SetLabel(pulsing ? "pulsing" : "still");
}
BENCHMARK(FrameWithRings)->Arg(0)->Arg(1);
} // namespace

BENCHMARK_MAIN();
