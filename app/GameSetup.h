// app/GameSetup.h — turns an engine into the game: its components registered, its scene file
// loaded at every load of index 0.
#pragma once
#include <memory>
#include <string>

class Engine;
class SceneLoader;

// Reads the scene file (throws SceneError) and makes it what a load of index 0 builds.
std::shared_ptr<SceneLoader> SetUpGame(Engine& engine, const std::string& scenePath,
                                       const std::string& assetsDir);
