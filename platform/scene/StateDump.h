// platform/scene/StateDump.h — the scene as one JSON line, for --dump and tests.
//
// {"frame": N, "time": S, "timeScale": X, "objects": [{"path", "name", "tag", "layer",
//  "active", "position", "rotation", "scale", "components": [{"type", "enabled", "fields"}]}]}
// Objects are listed flat in scene order; templates are left out; references are written as
// paths ("/GameManager#ScoreManager"), colours as [r, g, b, a], a rigid body's velocity among
// its fields.
#pragma once
#include <string>

class Engine;

class StateDump {
public:
    static std::string Write(Engine& engine);
};
