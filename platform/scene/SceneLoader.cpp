// platform/scene/SceneLoader.cpp — JSON in, objects out; every mistake named with its JSON path.
#include "platform/scene/SceneLoader.h"

#include <set>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/core/RegularFile.h"
#include "platform/engine/Engine.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

using json = nlohmann::json;

namespace {

std::string Describe(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "an integer";
    case json::value_t::number_float:
        return "a number";
    case json::value_t::string:
        return "a string";
    case json::value_t::array:
        return "a list";
    case json::value_t::object:
        return "an object";
    default:
        return "something else";
    }
}

// A reference read in the first pass and resolved once every object exists.
struct PendingRef {
    std::string jsonPath;
    std::string target;
    std::string rootPath; // for "~/..." paths: the path of the tree being defined
    HandleId* id;
    bool (*accepts)(Handled*);
    std::string typeName;
    bool isObject;
};

class Builder {
public:
    Builder(Engine& e, const std::string& file, const SceneLoader::ClipProvider& c)
        : engine(e), scene(e.GetScene()), fileName(file), clips(c) {}

    [[noreturn]] void Fail(const std::string& jsonPath, const std::string& what) const {
        throw SceneError(fileName + ": " + jsonPath + ": " + what);
    }

    void Run(const json& doc) {
        if (!doc.is_object()) {
            Fail("/",
                 "expected an object with \"layers\", \"templates\" and \"objects\", got " + Describe(doc));
        }
        CheckKeys(doc, "", {"layers", "ignoreLayerCollisions", "templates", "objects"});
        if (doc.contains("layers")) {
            ReadLayers(doc["layers"]);
        }
        if (doc.contains("ignoreLayerCollisions")) {
            ReadIgnoredPairs(doc["ignoreLayerCollisions"]);
        }
        if (doc.contains("templates")) {
            const json& list = RequireArray(doc["templates"], "/templates");
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string path = "/templates/" + std::to_string(i);
                Object& root = scene.CreateTemplate(RequireName(list[i], path));
                ReadObject(list[i], root, path, root.Path());
            }
        }
        if (doc.contains("objects")) {
            const json& list = RequireArray(doc["objects"], "/objects");
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string path = "/objects/" + std::to_string(i);
                Object& root = scene.CreateObject(RequireName(list[i], path));
                ReadObject(list[i], root, path, root.Path());
            }
        }
        ResolveRefs();
        CheckControls();
    }

    // --- value readers used by the field visitor -------------------------------------------
    int ReadInt(const json& v, const std::string& path) const {
        if (!v.is_number_integer() && !v.is_number_unsigned()) {
            Fail(path, "expected an integer, got " + Describe(v));
        }
        const auto value = v.get<long long>();
        if (value < INT32_MIN || value > INT32_MAX) {
            Fail(path, "integer out of range: " + v.dump());
        }
        return static_cast<int>(value);
    }
    float ReadFloat(const json& v, const std::string& path) const {
        if (!v.is_number()) {
            Fail(path, "expected a number, got " + Describe(v));
        }
        return v.get<float>();
    }
    bool ReadBool(const json& v, const std::string& path) const {
        if (!v.is_boolean()) {
            Fail(path, "expected true or false, got " + Describe(v));
        }
        return v.get<bool>();
    }
    std::string ReadString(const json& v, const std::string& path) const {
        if (!v.is_string()) {
            Fail(path, "expected a string, got " + Describe(v));
        }
        return v.get<std::string>();
    }
    std::vector<float> ReadNumbers(const json& v, const std::string& path, std::size_t min,
                                   std::size_t max) const {
        if (!v.is_array() || v.size() < min || v.size() > max) {
            Fail(path,
                 "expected a list of " +
                     (min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max)) +
                     " numbers, got " + (v.is_array() ? std::to_string(v.size()) + " entries" : Describe(v)));
        }
        std::vector<float> numbers;
        for (std::size_t i = 0; i < v.size(); ++i) {
            numbers.push_back(ReadFloat(v[i], path + "/" + std::to_string(i)));
        }
        return numbers;
    }
    Vector2 ReadVector2(const json& v, const std::string& path) const {
        const auto n = ReadNumbers(v, path, 2, 2);
        return {n[0], n[1]};
    }
    Vector3 ReadVector3(const json& v, const std::string& path) const {
        const auto n = ReadNumbers(v, path, 3, 3);
        return {n[0], n[1], n[2]};
    }
    Color ReadColor(const json& v, const std::string& path) const {
        const auto n = ReadNumbers(v, path, 3, 4);
        return {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f};
    }
    Gradient ReadGradient(const json& v, const std::string& path) const {
        if (!v.is_object()) {
            Fail(path,
                 "expected {\"colorKeys\": [[r, g, b, time], ...], \"alphaKeys\": [[alpha, time], ...]}");
        }
        CheckKeys(v, path, {"colorKeys", "alphaKeys"});
        Gradient g;
        if (v.contains("colorKeys")) {
            g.colorKeys.clear();
            const json& keys = RequireArray(v["colorKeys"], path + "/colorKeys");
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const auto n = ReadNumbers(keys[i], path + "/colorKeys/" + std::to_string(i), 4, 4);
                g.colorKeys.push_back({Color(n[0], n[1], n[2], 1.0f), n[3]});
            }
        }
        if (v.contains("alphaKeys")) {
            g.alphaKeys.clear();
            const json& keys = RequireArray(v["alphaKeys"], path + "/alphaKeys");
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const auto n = ReadNumbers(keys[i], path + "/alphaKeys/" + std::to_string(i), 2, 2);
                g.alphaKeys.push_back({n[0], n[1]});
            }
        }
        return g;
    }
    LayerMask ReadMask(const json& v, const std::string& path) const {
        if (v.is_number_unsigned() || v.is_number_integer()) {
            return {static_cast<std::uint32_t>(v.get<long long>())};
        }
        const json& names = RequireArray(v, path);
        LayerMask mask;
        for (std::size_t i = 0; i < names.size(); ++i) {
            mask.bits |= 1u << ReadLayer(names[i], path + "/" + std::to_string(i));
        }
        return mask;
    }
    std::vector<std::string> ReadStrings(const json& v, const std::string& path) const {
        const json& list = RequireArray(v, path);
        std::vector<std::string> strings;
        for (std::size_t i = 0; i < list.size(); ++i) {
            strings.push_back(ReadString(list[i], path + "/" + std::to_string(i)));
        }
        return strings;
    }
    std::vector<AnimationState> ReadStates(const json& v, const std::string& path) const {
        const json& list = RequireArray(v, path);
        std::vector<AnimationState> states;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = path + "/" + std::to_string(i);
            const json& s = list[i];
            if (!s.is_object()) {
                Fail(at, "expected a state object, got " + Describe(s));
            }
            CheckKeys(s, at,
                      {"name", "offset", "alpha", "scale", "duration", "bool", "value", "trigger", "next"});
            AnimationState state;
            state.name = ReadString(Require(s, "name", at), at + "/name");
            if (s.contains("offset"))
                state.offset = ReadVector2(s["offset"], at + "/offset");
            if (s.contains("alpha"))
                state.alpha = ReadFloat(s["alpha"], at + "/alpha");
            if (s.contains("scale"))
                state.scale = ReadFloat(s["scale"], at + "/scale");
            if (s.contains("duration"))
                state.duration = ReadFloat(s["duration"], at + "/duration");
            if (s.contains("bool"))
                state.boolName = ReadString(s["bool"], at + "/bool");
            if (s.contains("value"))
                state.boolValue = ReadBool(s["value"], at + "/value");
            if (s.contains("trigger"))
                state.trigger = ReadString(s["trigger"], at + "/trigger");
            if (s.contains("next"))
                state.next = ReadString(s["next"], at + "/next");
            states.push_back(state);
        }
        return states;
    }
    std::shared_ptr<AudioClip> ReadClip(const json& v, const std::string& path) const {
        if (v.is_null()) {
            return nullptr;
        }
        const std::string name = ReadString(v, path);
        std::shared_ptr<AudioClip> clip = clips ? clips(name) : nullptr;
        if (!clip) {
            if (clips) {
                Fail(path, "no sound named \"" + name + "\" in assets/sounds");
            }
            clip = std::make_shared<AudioClip>();
            clip->name = name;
        }
        return clip;
    }
    std::shared_ptr<Mesh> ReadMesh(const json& v, const std::string& path) const {
        if (v.is_null()) {
            return nullptr;
        }
        const std::string name = ReadString(v, path);
        std::shared_ptr<Mesh> mesh = Mesh::Primitive(name);
        if (!mesh) {
            Fail(path, "no mesh named \"" + name +
                           "\" (cube, sphere, capsule, cylinder, plane, quad and arrow are built in)");
        }
        return mesh;
    }
    void ReadMaterial(const json& v, const std::string& path, Material& material) const {
        if (v.is_array()) {
            material.SetColor(ReadColor(v, path));
            return;
        }
        if (!v.is_object()) {
            Fail(path,
                 "expected a colour or {\"shader\": ..., \"_Color\": [r, g, b, a]}, got " + Describe(v));
        }
        for (const auto& [key, value] : v.items()) {
            if (key == "//") {
                continue;
            }
            if (key == "shader") {
                material.shader = ReadString(value, path + "/shader");
            } else if (!key.empty() && key[0] == '_') {
                material.SetColor(key, ReadColor(value, path + "/" + key));
            } else {
                Fail(path + "/" + key, "unknown material setting (colour properties start with '_')");
            }
        }
    }
    void QueueRef(const json& v, const std::string& path, HandleId& id, bool (*accepts)(Handled*),
                  const char* typeName, bool isObject) {
        if (v.is_null()) {
            id = {};
            return;
        }
        pending.push_back({path, ReadString(v, path), currentRoot, &id, accepts, typeName, isObject});
    }

    const json& RequireArray(const json& v, const std::string& path) const {
        if (!v.is_array()) {
            Fail(path, "expected a list, got " + Describe(v));
        }
        return v;
    }

private:
    const json& Require(const json& block, const char* key, const std::string& path) const {
        if (!block.contains(key)) {
            Fail(path, std::string("missing \"") + key + "\"");
        }
        return block[key];
    }
    std::string RequireName(const json& block, const std::string& path) const {
        if (!block.is_object()) {
            Fail(path, "expected an object block, got " + Describe(block));
        }
        return ReadString(Require(block, "name", path), path + "/name");
    }
    void CheckKeys(const json& block, const std::string& path,
                   std::initializer_list<const char*> known) const {
        for (const auto& [key, value] : block.items()) {
            if (key == "//") {
                continue;
            }
            bool found = false;
            for (const char* k : known) {
                found = found || key == k;
            }
            if (!found) {
                Fail(path + "/" + key, "unknown key \"" + key + "\"");
            }
        }
    }
    int ReadLayer(const json& v, const std::string& path) const {
        if (v.is_number_integer()) {
            const int layer = v.get<int>();
            if (layer < 0 || layer > 31) {
                Fail(path, "layer out of range 0 to 31: " + std::to_string(layer));
            }
            return layer;
        }
        const std::string name = ReadString(v, path);
        const int layer = scene.NameToLayer(name);
        if (layer < 0) {
            Fail(path, "no layer named \"" + name + "\"");
        }
        return layer;
    }
    void ReadLayers(const json& layers) {
        if (!layers.is_object()) {
            Fail("/layers", "expected {\"8\": \"World\", ...}, got " + Describe(layers));
        }
        for (const auto& [key, value] : layers.items()) {
            if (key == "//") {
                continue;
            }
            int index = -1;
            try {
                std::size_t used = 0;
                index = std::stoi(key, &used);
                if (used != key.size()) {
                    index = -1;
                }
            } catch (const std::exception&) {
            }
            if (index < 0 || index > 31) {
                Fail("/layers/" + key, "layer numbers run from 0 to 31");
            }
            scene.SetLayerName(index, ReadString(value, "/layers/" + key));
        }
    }
    void ReadIgnoredPairs(const json& pairs) {
        const json& list = RequireArray(pairs, "/ignoreLayerCollisions");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = "/ignoreLayerCollisions/" + std::to_string(i);
            if (!list[i].is_array() || list[i].size() != 2) {
                Fail(at, "expected a pair of layer names");
            }
            engine.GetPhysics().SetLayerCollision(ReadLayer(list[i][0], at + "/0"),
                                                  ReadLayer(list[i][1], at + "/1"), false);
        }
    }

    void ReadObject(const json& block, Object& object, const std::string& path, const std::string& rootPath);
    void ReadComponent(const json& block, Object& object, const std::string& path);
    void ResolveRefs();
    void CheckControls();

    Engine& engine;
    Scene& scene;
    const std::string& fileName;
    const SceneLoader::ClipProvider& clips;
    std::vector<PendingRef> pending;
    std::string currentRoot;
};

// Reads a component's fields out of its JSON block, noting every key it used.
class JsonReader final : public FieldVisitor {
public:
    JsonReader(Builder& b, const json& blk, std::string p) : builder(b), block(blk), path(std::move(p)) {}

    std::set<std::string> used;

    void Field(const char* name, int& v) override {
        if (const json* j = Take(name))
            v = builder.ReadInt(*j, At(name));
    }
    void Field(const char* name, float& v) override {
        if (const json* j = Take(name))
            v = builder.ReadFloat(*j, At(name));
    }
    void Field(const char* name, bool& v) override {
        if (const json* j = Take(name))
            v = builder.ReadBool(*j, At(name));
    }
    void Field(const char* name, std::string& v) override {
        if (const json* j = Take(name))
            v = builder.ReadString(*j, At(name));
    }
    void Field(const char* name, Vector2& v) override {
        if (const json* j = Take(name))
            v = builder.ReadVector2(*j, At(name));
    }
    void Field(const char* name, Vector3& v) override {
        if (const json* j = Take(name))
            v = builder.ReadVector3(*j, At(name));
    }
    void Field(const char* name, Color& v) override {
        if (const json* j = Take(name))
            v = builder.ReadColor(*j, At(name));
    }
    void Field(const char* name, Gradient& v) override {
        if (const json* j = Take(name))
            v = builder.ReadGradient(*j, At(name));
    }
    void Field(const char* name, LayerMask& v) override {
        if (const json* j = Take(name))
            v = builder.ReadMask(*j, At(name));
    }
    void Field(const char* name, std::vector<std::string>& v) override {
        if (const json* j = Take(name))
            v = builder.ReadStrings(*j, At(name));
    }
    void Field(const char* name, std::vector<AnimationState>& v) override {
        if (const json* j = Take(name))
            v = builder.ReadStates(*j, At(name));
    }
    void Field(const char* name, std::shared_ptr<AudioClip>& v) override {
        if (const json* j = Take(name))
            v = builder.ReadClip(*j, At(name));
    }
    void Field(const char* name, std::shared_ptr<Mesh>& v) override {
        if (const json* j = Take(name))
            v = builder.ReadMesh(*j, At(name));
    }
    void Field(const char* name, Material& v) override {
        if (const json* j = Take(name))
            builder.ReadMaterial(*j, At(name), v);
    }

protected:
    void RefField(const char* name, const RefSlot& slot) override {
        if (const json* j = Take(name)) {
            builder.QueueRef(*j, At(name), slot.id, slot.accepts, slot.typeName, slot.isObject);
        }
    }
    void RefListField(const char* name, const RefListSlot& slot) override {
        const json* j = Take(name);
        if (!j) {
            return;
        }
        const json& list = builder.RequireArray(*j, At(name));
        slot.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            builder.QueueRef(list[i], At(name) + "/" + std::to_string(i), slot.at(i), slot.accepts,
                             slot.typeName, slot.isObject);
        }
    }

private:
    const json* Take(const char* name) {
        used.insert(name);
        return block.contains(name) ? &block[name] : nullptr;
    }
    std::string At(const char* name) const { return path + "/" + name; }

    Builder& builder;
    const json& block;
    std::string path;
};

void Builder::ReadObject(const json& block, Object& object, const std::string& path,
                         const std::string& rootPath) {
    CheckKeys(block, path,
              {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"});
    currentRoot = rootPath;
    if (block.contains("tag")) {
        object.tag = ReadString(block["tag"], path + "/tag");
    }
    if (block.contains("layer")) {
        object.layer = ReadLayer(block["layer"], path + "/layer");
    }
    if (block.contains("active")) {
        object.SetActive(ReadBool(block["active"], path + "/active"));
    }
    Transform& t = object.GetTransform();
    if (block.contains("position")) {
        t.SetLocalPosition(ReadVector3(block["position"], path + "/position"));
    }
    if (block.contains("rotation")) {
        t.SetLocalRotation(Quaternion::Euler(ReadVector3(block["rotation"], path + "/rotation")));
    }
    if (block.contains("scale")) {
        t.SetLocalScale(ReadVector3(block["scale"], path + "/scale"));
    }
    if (block.contains("components")) {
        const json& list = RequireArray(block["components"], path + "/components");
        for (std::size_t i = 0; i < list.size(); ++i) {
            ReadComponent(list[i], object, path + "/components/" + std::to_string(i));
        }
    }
    if (block.contains("children")) {
        const json& list = RequireArray(block["children"], path + "/children");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string childPath = path + "/children/" + std::to_string(i);
            Object& child = scene.CreateObject(RequireName(list[i], childPath), &object);
            ReadObject(list[i], child, childPath, rootPath);
        }
    }
}

void Builder::ReadComponent(const json& block, Object& object, const std::string& path) {
    if (!block.is_object()) {
        Fail(path, "expected a component block, got " + Describe(block));
    }
    const std::string type = ReadString(Require(block, "type", path), path + "/type");
    const ComponentRegistry::Entry* entry = ComponentRegistry::Get().Find(type);
    if (!entry) {
        Fail(path + "/type", "unknown component \"" + type + "\"");
    }
    Component& component = object.Attach(entry->make());
    if (block.contains("enabled")) {
        component.SetEnabled(ReadBool(block["enabled"], path + "/enabled"));
    }
    JsonReader reader(*this, block, path);
    component.Fields(reader);
    for (const auto& [key, value] : block.items()) {
        if (key != "type" && key != "enabled" && key != "//" && !reader.used.contains(key)) {
            Fail(path + "/" + key, "unknown field \"" + key + "\" of " + type);
        }
    }
}

void Builder::ResolveRefs() {
    for (const PendingRef& ref : pending) {
        std::string target = ref.target;
        if (target.rfind("~/", 0) == 0 || target == "~") {
            target = ref.rootPath + target.substr(1);
        }
        const std::size_t hash = target.find('#');
        const std::string objectPath = target.substr(0, hash);
        Object* object = scene.FindByPath(objectPath);
        if (!object) {
            Fail(ref.jsonPath, "no object or template at \"" + objectPath + "\"");
        }
        Handled* found = nullptr;
        if (hash == std::string::npos) {
            if (!ref.isObject) {
                // a component field may name the object: its first component of the right type
                for (const auto& c : object->Components()) {
                    if (!found && ref.accepts(c.get())) {
                        found = c.get();
                    }
                }
                if (!found) {
                    Fail(ref.jsonPath, "no " + ref.typeName + " on \"" + objectPath + "\"");
                }
            } else {
                found = object;
            }
        } else {
            const std::string typeName = target.substr(hash + 1);
            for (const auto& c : object->Components()) {
                if (!found && c->TypeName() == typeName) {
                    found = c.get();
                }
            }
            if (!found) {
                Fail(ref.jsonPath, "no " + typeName + " on \"" + objectPath + "\"");
            }
            if (!ref.accepts(found)) {
                Fail(ref.jsonPath, "\"" + target + "\" is not a " + ref.typeName);
            }
        }
        *ref.id = found->Id();
    }
}

void Builder::CheckControls() {
    const auto check = [&](const Object& object, const char* what, const std::vector<std::string>& targets) {
        for (const std::string& t : targets) {
            if (const std::string problem = UIEvent::Check(scene, t); !problem.empty()) {
                Fail(object.Path(), std::string(what) + ": " + problem);
            }
        }
    };
    const auto visit = [&](Object& o) {
        if (const Button* b = o.GetComponent<Button>())
            check(o, "Button.onClick", b->onClick.targets);
        if (const Slider* s = o.GetComponent<Slider>())
            check(o, "Slider.onValueChanged", s->onValueChanged.targets);
        if (const Toggle* t = o.GetComponent<Toggle>())
            check(o, "Toggle.onValueChanged", t->onValueChanged.targets);
        if (const EventTrigger* e = o.GetComponent<EventTrigger>()) {
            for (const auto& entry : e->entries) {
                check(o, "EventTrigger.entries", entry.callback.targets);
            }
        }
    };
    scene.ForEachObject(visit);
}

// Finds the first key that an object block repeats: JSON allows it, but the last one would win
// silently, so a scene file that says a thing twice is refused.
class DuplicateKeyFinder final : public nlohmann::json_sax<json> {
public:
    std::string duplicatePath;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(json::number_integer_t) override { return Value(); }
    bool number_unsigned(json::number_unsigned_t) override { return Value(); }
    bool number_float(json::number_float_t, const std::string&) override { return Value(); }
    bool string(std::string&) override { return Value(); }
    bool binary(json::binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        Value();
        frames.push_back({true, {}, {}, 0});
        return true;
    }
    bool key(std::string& k) override {
        Frame& f = frames.back();
        if (k != "//" && !f.keys.insert(k).second) {
            f.current = k;
            duplicatePath = Path();
            return false;
        }
        f.current = k;
        return true;
    }
    bool end_object() override {
        frames.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        Value();
        frames.push_back({false, {}, {}, 0});
        return true;
    }
    bool end_array() override {
        frames.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    struct Frame {
        bool isObject;
        std::set<std::string> keys;
        std::string current;
        std::size_t index;
    };
    // Counts array entries, so paths name them.
    bool Value() {
        if (!frames.empty() && !frames.back().isObject) {
            ++frames.back().index;
        }
        return true;
    }
    std::string Path() const {
        std::string path;
        for (const Frame& f : frames) {
            path += "/" + (f.isObject ? f.current : std::to_string(f.index - 1));
        }
        return path;
    }
    std::vector<Frame> frames;
};

// Parses the text once to reject what the loader must never read: broken JSON and repeated keys.
void CheckText(const std::string& text, const std::string& file) {
    try {
        const json parsed = json::parse(text);
        (void)parsed;
    } catch (const json::exception& e) {
        // a syntax error, or a number too large to hold (1e999)
        throw SceneError(file + ": not valid JSON: " + e.what());
    }
    DuplicateKeyFinder finder;
    json::sax_parse(text, &finder);
    if (!finder.duplicatePath.empty()) {
        throw SceneError(file + ": " + finder.duplicatePath + ": the key is given twice in one block");
    }
}

} // namespace

SceneLoader::SceneLoader(std::string file, ClipProvider clipProvider)
    : path(std::move(file)), clips(std::move(clipProvider)) {
    RegularFile::Contents content = RegularFile::Read(path, kMaxFileBytes);
    if (!content.Ok()) {
        throw SceneError(content.error);
    }
    text = std::move(content.bytes);
    // checked once now, so a broken file stops the program before the first frame
    CheckText(text, path);
}

SceneLoader SceneLoader::FromText(std::string content, std::string label, ClipProvider clipProvider) {
    SceneLoader loader;
    loader.path = std::move(label);
    loader.text = std::move(content);
    loader.clips = std::move(clipProvider);
    CheckText(loader.text, loader.path);
    return loader;
}

void SceneLoader::Build(Engine& engine) const {
    const json doc = json::parse(text);
    Builder builder(engine, path, clips);
    builder.Run(doc);
}
