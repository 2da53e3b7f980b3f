// platform/scene/SceneLoader.h — builds a scene from a JSON scene file.
//
// A file holds named layers, pairs of layers that do not collide, templates and the object tree;
// every object block may set name, tag, layer, active, position, rotation (Euler degrees), scale,
// components (each {"type": ..., "enabled": ..., field: value}) and children. A "//" key is a
// comment anywhere. References are paths: "/GameManager/PlayerSpawn" (an object),
// "/GameManager#ScoreManager" (a component on it), "@Star" (a template), "@Star/Glow#ParticleSystem".
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class AudioClip;
class Engine;

// A bad scene file: the message names the file, the JSON path and what was wrong.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SceneLoader {
public:
    using ClipProvider = std::function<std::shared_ptr<AudioClip>(const std::string& name)>;
    // The game's scene is about 40 kB; a file beyond this is refused before it is parsed.
    static constexpr std::size_t kMaxFileBytes = 4u << 20;
    // What the game can simulate in single precision: every position and vector a file gives
    // (the maps span 800 units) stays within this on each axis, and every scale within kMaxScale.
    static constexpr float kMaxCoordinate = 100000.0f;
    static constexpr float kMaxScale = 10000.0f;

    // Reads and checks the file once; Build() can then run at every load.
    SceneLoader(std::string path, ClipProvider clips);
    // From text (tests); `label` names it in messages.
    static SceneLoader FromText(std::string text, std::string label, ClipProvider clips = {});

    // Builds the objects, templates and layers into the engine's (empty) scene. Throws SceneError.
    void Build(Engine& engine) const;
    const std::string& Path() const { return path; }
    const std::string& Text() const { return text; }

private:
    SceneLoader() = default;
    std::string path;
    std::string text;
    ClipProvider clips;
};
