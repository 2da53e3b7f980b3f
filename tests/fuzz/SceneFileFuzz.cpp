// tests/fuzz/SceneFileFuzz.cpp — arbitrary bytes as a scene file: read and built into an engine
// with every game component registered, created and run for a few frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "game/GameComponents.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/engine/EngineHost.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        RegisterGameComponents(ComponentRegistry::Get());
        return true;
    }();
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const SceneLoader loader = SceneLoader::FromText(text, "fuzz.json");
        EngineHost engine{MakeBulletBackend()};
        engine.GetLog().KeepLines(false);
        engine.SetSceneBuilder([&loader](Engine& e, int) { loader.Build(e); });
        engine.LoadSceneNow(0);
        // a few frames of what loaded: the counts and copies the loader lets through are made
        for (int frame = 0; frame < 3; ++frame) {
            engine.RunFrame();
        }
    } catch (const SceneError& e) {
        fuzz::CheckMessage(e.what(), "the scene loader");
    }
    return 0;
}
