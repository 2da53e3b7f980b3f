// app/GameSetup.cpp
#include "app/GameSetup.h"

#include "game/GameComponents.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/engine/Engine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"

std::shared_ptr<SceneLoader> SetUpGame(Engine& engine, const std::string& scenePath,
                                       const std::string& assetsDir) {
    RegisterGameComponents(ComponentRegistry::Get());
    // The loader's callback holds a share of the library, so the sounds live as long as the loader
    // does.
    auto sounds = std::make_shared<SoundLibrary>(assetsDir + "/sounds");
    auto loader = std::make_shared<SceneLoader>(
        scenePath, [sounds](const std::string& name) { return sounds->Get(name); });
    // The builder holds its own share of the loader and keeps working if the caller drops the
    // returned one.
    engine.SetSceneBuilder([loader](Engine& e, int index) {
        // Any other index builds nothing.
        if (index == 0) {
            loader->Build(e);
        }
    });
    return loader;
}
