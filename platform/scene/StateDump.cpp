// platform/scene/StateDump.cpp
#include "platform/scene/StateDump.h"

#include <nlohmann/json.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

using json = nlohmann::json;

namespace {
// Writes the running scene as JSON text. Write walks the scene's objects and passes a JsonWriter
// to each component's Fields, through the same visitor interface that reads scene files, so the
// dump follows whatever fields a component lists. The writer stores each value under its field
// name, and handles are turned into paths by PathOf.
json ToJson(const Vector3& v) {
    return json::array({v.x, v.y, v.z});
}
json ToJson(const Color& c) {
    return json::array({c.r, c.g, c.b, c.a});
}

// An object gives its path; a component gives its object's path, # and its type name, such as
// /Door#Light. The result is empty when the handle resolves to neither, and callers write that as
// null.
std::string PathOf(HandleId id) {
    Handled* target = Handled::Resolve(id);
    if (auto* o = dynamic_cast<Object*>(target)) {
        return o->Path();
    }
    if (auto* c = dynamic_cast<Component*>(target)) {
        return c->GetObject().Path() + "#" + c->TypeName();
    }
    return {};
}

// The fields arrive as non-const references because the interface also serves to fill them in;
// this visitor only reads them.
class JsonWriter final : public FieldVisitor {
public:
    json fields = json::object();

    void Field(const char* n, int& v) override { fields[n] = v; }
    void Field(const char* n, float& v) override { fields[n] = v; }
    void Field(const char* n, double& v) override { fields[n] = v; }
    void Field(const char* n, bool& v) override { fields[n] = v; }
    void Field(const char* n, std::string& v) override { fields[n] = v; }
    void Field(const char* n, Vector2& v) override { fields[n] = json::array({v.x, v.y}); }
    void Field(const char* n, Vector3& v) override { fields[n] = ToJson(v); }
    void Field(const char* n, Color& v) override { fields[n] = ToJson(v); }
    // A colour key is written as r, g, b and time, without alpha, which has its own list of alpha
    // and time pairs. Red at time 0.5 becomes [1.0, 0.0, 0.0, 0.5].
    void Field(const char* n, Gradient& g) override {
        json colors = json::array();
        for (const auto& k : g.colorKeys) {
            colors.push_back(json::array({k.color.r, k.color.g, k.color.b, k.time}));
        }
        json alphas = json::array();
        for (const auto& k : g.alphaKeys) {
            alphas.push_back(json::array({k.alpha, k.time}));
        }
        // A braced list made up only of pairs that start with a string becomes a JSON object, not
        // an array.
        fields[n] = {{"colorKeys", colors}, {"alphaKeys", alphas}};
    }
    void Field(const char* n, LayerMask& v) override { fields[n] = v.bits; }
    void Field(const char* n, std::vector<std::string>& v) override { fields[n] = v; }
    // Only the names are written, so a change to anything else in a state does not show in the
    // dump.
    void Field(const char* n, std::vector<AnimationState>& v) override {
        json names = json::array();
        for (const auto& s : v) {
            names.push_back(s.name);
        }
        fields[n] = names;
    }
    void Field(const char* n, std::shared_ptr<AudioClip>& v) override {
        // A default json is null, so an unset clip still appears under its name.
        fields[n] = v ? json(v->name) : json();
    }
    void Field(const char* n, std::shared_ptr<Mesh>& v) override {
        if (!v) {
            fields[n] = nullptr;
            return;
        }
        // Counts and the bounds size stand for the geometry: moving a vertex without changing the
        // bounds leaves the dump the same.
        fields[n] = {{"name", v->name},
                     {"vertices", v->vertices.size()},
                     {"indices", v->triangles.size()},
                     {"normals", v->normals.size()},
                     {"boundsSize", ToJson(v->bounds.size)}};
    }
    void Field(const char* n, Material& m) override {
        json props = json::object();
        props["shader"] = m.shader;
        for (const auto& [key, c] : m.colors) {
            props[key] = ToJson(c);
        }
        fields[n] = props;
    }

protected:
    void RefField(const char* n, const RefSlot& slot) override {
        const std::string path = PathOf(slot.id);
        fields[n] = path.empty() ? json() : json(path);
    }
    void RefListField(const char* n, const RefListSlot& slot) override {
        json list = json::array();
        for (std::size_t i = 0; i < slot.size(); ++i) {
            const std::string path = PathOf(slot.at(i));
            // An unresolved entry stays in the list as null, so positions match the component's
            // own list.
            list.push_back(path.empty() ? json() : json(path));
        }
        fields[n] = list;
    }
};
} // namespace

std::string StateDump::Write(Engine& engine) {
    const Time& time = engine.GetTime();
    Scene& scene = engine.GetScene();
    json objects = json::array();
    scene.ForEachObject([&](Object& o) {
        json components = json::array();
        for (const auto& c : o.Components()) {
            // A new writer for each component keeps equal field names of two components apart.
            JsonWriter writer;
            c->Fields(writer);
            components.push_back(
                {{"type", c->TypeName()}, {"enabled", c->IsEnabled()}, {"fields", writer.fields}});
        }
        // Position and rotation are world values but scale is local: a child scaled 0.5 under a
        // parent scaled 2 is written as 0.5.
        const Transform& t = o.GetTransform();
        objects.push_back({{"path", o.Path()},
                           {"name", o.name},
                           {"tag", o.tag},
                           {"layer", scene.LayerName(o.layer)},
                           {"active", o.ActiveInHierarchy()},
                           {"position", ToJson(t.Position())},
                           {"rotation", ToJson(t.EulerAngles())},
                           {"scale", ToJson(t.LocalScale())},
                           {"components", components}});
    });
    // json keeps object keys sorted, so they come out in alphabetical order, not in the order
    // given here.
    const json doc = {{"frame", time.FrameCount()},
                      {"time", time.Seconds()},
                      {"timeScale", time.TimeScale()},
                      {"objects", objects}};
    // Without an indent the text has no line breaks. A NaN or infinite number is written as null,
    // and a string that is not valid UTF-8 makes dump throw.
    return doc.dump();
}
