// platform/scene/SceneBuilder.cpp
#include "platform/scene/SceneBuilder.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneJsonReader.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace {
// As short as it reads: 100000, 0.5, 1e+30.
std::string Number(float value) {
    // A default stream keeps six significant digits, so 0.1f prints as 0.1, not 0.100000001, and
    // 1000000 prints as 1e+06. The text goes into error messages, nowhere that the lost digits
    // would matter.
    std::ostringstream out;
    out << value;
    return out.str();
}
} // namespace

// Names the kind of a JSON value for the "got ..." half of a message. Integers and other numbers
// are told apart so that ReadInt can refuse 2.5 with "expected an integer, got a number".
std::string SceneBuilder::Describe(const json& value) {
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

SceneBuilder::SceneBuilder(Engine& e, const std::string& file, const SceneLoader::ClipProvider& c)
    : engine(e), scene(e.GetScene()), fileName(file), clips(c) {}

// Every refusal in this builder ends here, as a SceneError reading like "level.json:
// /objects/0/position: expected a list of 3 numbers, got 2 entries". It always throws, and callers
// count on that: after a failed check they carry on without a return, so a Fail that came back
// would let them use the value just refused.
void SceneBuilder::Fail(const std::string& jsonPath, const std::string& what) const {
    throw SceneError(fileName + ": " + jsonPath + ": " + what);
}

// The order matters. Layer names come first because ReadLayer looks them up in the scene while the
// pairs, templates and objects are read. References wait until both lists are built, so a block
// may refer to something further down the file.
void SceneBuilder::Run(const json& doc) {
    if (!doc.is_object()) {
        Fail("/", "expected an object with \"layers\", \"templates\" and \"objects\", got " + Describe(doc));
    }
    // The path is empty here, not "/", because CheckKeys adds its own slash: an unknown key is
    // reported as "/layrs", not "//layrs".
    CheckKeys(doc, "", {"layers", "ignoreLayerCollisions", "templates", "objects"});
    if (doc.contains("layers")) {
        ReadLayers(doc["layers"]);
    }
    if (doc.contains("ignoreLayerCollisions")) {
        ReadIgnoredPairs(doc["ignoreLayerCollisions"]);
    }
    // each entry of "templates" and of "objects" is the root of a tree of its own
    const auto roots = [&](const char* key, const std::function<Object&(const std::string& name)>& create) {
        // All four sections may be left out. The test also has to come before the look-up, since
        // indexing a const json with a key it lacks is undefined.
        if (!doc.contains(key)) {
            return;
        }
        const std::string at = std::string("/") + key;
        const json& list = RequireArray(doc[key], at);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string path = at + "/" + std::to_string(i);
            Object& root = create(RequireName(list[i], path));
            // The root's own path in the scene goes along as well as its path in the JSON: the
            // first is what "~" stands for in references inside this tree, the second is for
            // messages.
            ReadObject(list[i], root, path, root.Path());
        }
    };
    roots("templates", [&](const std::string& name) -> Object& { return scene.CreateTemplate(name); });
    roots("objects", [&](const std::string& name) -> Object& { return scene.CreateObject(name); });
    // ResolveRefs must run before CheckCopies, which works on the targets it finds: with none
    // found yet, the list of copies would be empty and no circle would ever be reported.
    // CheckControls needs the complete scene to look its targets up in.
    ResolveRefs();
    CheckCopies();
    CheckControls();
}

// Accepts whole numbers written as such; 2.0 is held as a float by the JSON library and refused.
int SceneBuilder::ReadInt(const json& v, const std::string& path) const {
    if (!v.is_number_integer() && !v.is_number_unsigned()) {
        Fail(path, "expected an integer, got " + Describe(v));
    }
    const auto value = v.get<long long>();
    // The value is read wide and compared before it is narrowed, so 3000000000 is reported as out
    // of range instead of turning into a negative int.
    if (value < INT32_MIN || value > INT32_MAX) {
        Fail(path, "integer out of range: " + v.dump());
    }
    return static_cast<int>(value);
}

// Durations stay in double, so 0.3 s is 0.3 s of ticks and not the float a little above it.
double SceneBuilder::ReadSeconds(const json& v, const std::string& path) const {
    const float checked = ReadFloat(v, path); // the same refusals as any number
    (void)checked;
    return v.get<double>();
}

float SceneBuilder::ReadFloat(const json& v, const std::string& path) const {
    if (!v.is_number()) {
        Fail(path, "expected a number, got " + Describe(v));
    }
    // a double too large for a float (1e300) would arrive as infinity, and a game with it in its
    // positions never ends
    const double value = v.get<double>();
    // The test is made on the narrowed value: 1e39 is finite as a double and still refused. In the
    // other direction nothing is refused, so 1e-50 becomes 0.
    if (!std::isfinite(static_cast<float>(value))) {
        Fail(path, "number out of range: " + v.dump() + " (at most 3.4e38 either way)");
    }
    return static_cast<float>(value);
}

int SceneBuilder::ReadCount(const json& v, const std::string& path, int max) const {
    const int value = ReadInt(v, path);
    // below the bound each component handles what it gets (a ring of fewer than 3 segments
    // warns and builds 3)
    if (value > max) {
        Fail(path, "a count of at most " + std::to_string(max) + ", got " + std::to_string(value));
    }
    return value;
}

// Both ends of the range are allowed. The value and the limits are floats before they are
// compared, so a limit of 0.1f accepts 0.1 from the file: both were rounded to the same float.
float SceneBuilder::ReadLimited(const json& v, const std::string& path, float min, float max) const {
    const float value = ReadFloat(v, path);
    CheckRange(value, min, max, v, path);
    return value;
}

double SceneBuilder::ReadLimitedSeconds(const json& v, const std::string& path, double min,
                                        double max) const {
    const double value = ReadSeconds(v, path);
    CheckRange(value, min, max, v, path);
    return value;
}

// A float widens to double exactly, so both readers refuse the same values they always did.
void SceneBuilder::CheckRange(double value, double min, double max, const json& v,
                              const std::string& path) const {
    // Written as a negated "inside" test so that a NaN would be refused too; both comparisons are
    // false for it, and "value < min || value > max" would let it through.
    if (!(value >= min && value <= max)) {
        Fail(path, "expected a number from " + Number(static_cast<float>(min)) + " to " +
                       Number(static_cast<float>(max)) + ", got " + v.dump());
    }
}

void SceneBuilder::CheckBound(const Vector3& v, float bound, const std::string& path,
                              const char* what) const {
    // The message points at the axis, not the whole vector: with a bound of 100000, [0, 200000, 0]
    // under ".../position" fails at ".../position/1". A value equal to the bound passes.
    for (int axis = 0; axis < 3; ++axis) {
        const float value = axis == 0 ? v.x : axis == 1 ? v.y : v.z;
        if (std::fabs(value) > bound) {
            Fail(path + "/" + std::to_string(axis), std::string(what) + " holds from -" + Number(bound) +
                                                        " to " + Number(bound) + " on each axis, got " +
                                                        Number(value));
        }
    }
}

bool SceneBuilder::ReadBool(const json& v, const std::string& path) const {
    if (!v.is_boolean()) {
        Fail(path, "expected true or false, got " + Describe(v));
    }
    return v.get<bool>();
}

std::string SceneBuilder::ReadString(const json& v, const std::string& path) const {
    if (!v.is_string()) {
        Fail(path, "expected a string, got " + Describe(v));
    }
    return v.get<std::string>();
}

// Reads a list whose length lies from min to max, both included. Equal limits give "a list of 3
// numbers" in the message, different ones "a list of 3 to 4 numbers". A bad entry is reported at
// its own index, as the path is extended for each.
std::vector<float> SceneBuilder::ReadNumbers(const json& v, const std::string& path, std::size_t min,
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

Vector2 SceneBuilder::ReadVector2(const json& v, const std::string& path) const {
    const auto n = ReadNumbers(v, path, 2, 2);
    // The third axis is filled with 0, which passes the bound, so the check meant for three axes
    // serves two.
    CheckBound({n[0], n[1], 0.0f}, SceneLoader::kMaxCoordinate, path, "a vector");
    return {n[0], n[1]};
}

Vector3 SceneBuilder::ReadVector3(const json& v, const std::string& path) const {
    const auto n = ReadNumbers(v, path, 3, 3);
    CheckBound({n[0], n[1], n[2]}, SceneLoader::kMaxCoordinate, path, "a position or vector");
    return {n[0], n[1], n[2]};
}

// Alpha may be left out and is then 1, so [1, 0.5, 0] is an opaque orange. Components are not
// clamped to 1; larger ones pass through as they are.
Color SceneBuilder::ReadColor(const json& v, const std::string& path) const {
    const auto n = ReadNumbers(v, path, 3, 4);
    return {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f};
}

Gradient SceneBuilder::ReadGradient(const json& v, const std::string& path) const {
    if (!v.is_object()) {
        Fail(path, "expected {\"colorKeys\": [[r, g, b, time], ...], \"alphaKeys\": [[alpha, time], ...]}");
    }
    CheckKeys(v, path, {"colorKeys", "alphaKeys"});
    Gradient g;
    if (v.contains("colorKeys")) {
        // A list given in the file replaces the keys a new Gradient starts with, and clearing
        // first keeps the two from mixing. A list left out keeps those starting keys.
        g.colorKeys.clear();
        const json& keys = RequireArray(v["colorKeys"], path + "/colorKeys");
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto n = ReadNumbers(keys[i], path + "/colorKeys/" + std::to_string(i), 4, 4);
            // The fourth number is the key's time, not an alpha. Alpha has keys of its own below,
            // with the time second: [0.5, 1] is alpha 0.5 at time 1.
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

LayerMask SceneBuilder::ReadMask(const json& v, const std::string& path) const {
    // A bare number is the mask itself, while a number inside a list is a layer index. So 8 sets
    // bit 3 and selects layer 3, whereas [8] sets bit 8, which is 256, and selects layer 8. -1
    // selects all 32 layers.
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

std::vector<std::string> SceneBuilder::ReadStrings(const json& v, const std::string& path) const {
    const json& list = RequireArray(v, path);
    std::vector<std::string> strings;
    for (std::size_t i = 0; i < list.size(); ++i) {
        strings.push_back(ReadString(list[i], path + "/" + std::to_string(i)));
    }
    return strings;
}

std::vector<AnimationState> SceneBuilder::ReadStates(const json& v, const std::string& path) const {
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
        // the rest may be left out, each read by the reader of its kind
        const auto optional = [&]<class T>(const char* key, T& field,
                                           T (SceneBuilder::*read)(const json&, const std::string&) const) {
            if (s.contains(key)) {
                field = (this->*read)(s[key], at + "/" + key);
            }
        };
        optional("offset", state.offset, &SceneBuilder::ReadVector2);
        optional("alpha", state.alpha, &SceneBuilder::ReadFloat);
        optional("scale", state.scale, &SceneBuilder::ReadFloat);
        optional("duration", state.duration, &SceneBuilder::ReadSeconds);
        optional("bool", state.boolName, &SceneBuilder::ReadString);
        optional("value", state.boolValue, &SceneBuilder::ReadBool);
        optional("trigger", state.trigger, &SceneBuilder::ReadString);
        optional("next", state.next, &SceneBuilder::ReadString);
        states.push_back(state);
    }
    return states;
}

// A null means no clip. With a provider, a name it doesn't know is an error. Without one, the
// field gets a new clip that carries just the name, so a scene can still be built where no sounds
// are loaded; two fields with the same name then hold two separate clips.
std::shared_ptr<AudioClip> SceneBuilder::ReadClip(const json& v, const std::string& path) const {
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

std::shared_ptr<Mesh> SceneBuilder::ReadMesh(const json& v, const std::string& path) const {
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

// Changes the material in place, so settings the block doesn't mention keep their values. A plain
// list is the short form for a colour alone; the object form takes a shader name and any number of
// colour properties, told from typing errors by their leading underscore.
void SceneBuilder::ReadMaterial(const json& v, const std::string& path, Material& material) const {
    if (v.is_array()) {
        material.SetColor(ReadColor(v, path));
        return;
    }
    if (!v.is_object()) {
        Fail(path, "expected a colour or {\"shader\": ..., \"_Color\": [r, g, b, a]}, got " + Describe(v));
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

// The target may not exist yet, so the text is noted here and looked up by ResolveRefs. A null
// clears the id at once and is never queued.
void SceneBuilder::QueueRef(const json& v, const std::string& path, HandleId& id, bool (*accepts)(Handled*),
                            const char* typeName, bool isObject, bool copied) {
    if (v.is_null()) {
        id = {};
        return;
    }
    // The address of id is kept until ResolveRefs writes through it, so the field must not move in
    // between: a list of ids needs its full size before its entries are queued. The current root
    // and object are recorded now because both will have changed by the time the reference is
    // resolved.
    pending.push_back(
        {path, ReadString(v, path), currentRoot, &id, accepts, typeName, isObject, copied, currentObject});
}

const SceneBuilder::json& SceneBuilder::RequireArray(const json& v, const std::string& path) const {
    if (!v.is_array()) {
        Fail(path, "expected a list, got " + Describe(v));
    }
    return v;
}

// Callers must go through here or test with contains first, since indexing a const json with an
// absent key is undefined. The result is a reference into the document, not a copy.
const SceneBuilder::json& SceneBuilder::Require(const json& block, const char* key,
                                                const std::string& path) const {
    if (!block.contains(key)) {
        Fail(path, std::string("missing \"") + key + "\"");
    }
    return block[key];
}

// Runs before the object is created, which needs the name. It also establishes that the block is
// an object, which ReadObject takes for granted.
std::string SceneBuilder::RequireName(const json& block, const std::string& path) const {
    if (!block.is_object()) {
        Fail(path, "expected an object block, got " + Describe(block));
    }
    return ReadString(Require(block, "name", path), path + "/name");
}

// Turns a misspelt key into an error: "postion" would otherwise be skipped and the object left
// where it was. The key "//" is let through wherever keys are checked, which leaves room for a
// note in the file.
void SceneBuilder::CheckKeys(const json& block, const std::string& path,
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

// A number from 0 to 31 needs no name in the scene. A name must already have been set, which is
// why ReadLayers runs before anything that calls this.
int SceneBuilder::ReadLayer(const json& v, const std::string& path) const {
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

void SceneBuilder::ReadLayers(const json& layers) {
    if (!layers.is_object()) {
        Fail("/layers", "expected {\"8\": \"World\", ...}, got " + Describe(layers));
    }
    for (const auto& [key, value] : layers.items()) {
        if (key == "//") {
            continue;
        }
        // Everything that isn't a layer number ends as -1 and meets the single range check below.
        // std::stoi throws on "World" and leaves the -1 as it is; on "8x" it stops after one
        // character, and since the key has two, the 8 is dropped again.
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

void SceneBuilder::ReadIgnoredPairs(const json& pairs) {
    const json& list = RequireArray(pairs, "/ignoreLayerCollisions");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = "/ignoreLayerCollisions/" + std::to_string(i);
        if (!list[i].is_array() || list[i].size() != 2) {
            Fail(at, "expected a pair of layer names");
        }
        // Both entries go through ReadLayer, so a pair may mix names and numbers.
        engine.GetPhysics().SetLayerCollision(ReadLayer(list[i][0], at + "/0"),
                                              ReadLayer(list[i][1], at + "/1"), false);
    }
}

// Fills an object that has already been created and named, then its children by recursion. Keys
// left out keep what the object was created with. Both paths are carried along: path grows with
// each level for messages, rootPath stays the same through the whole tree.
void SceneBuilder::ReadObject(const json& block, Object& object, const std::string& path,
                              const std::string& rootPath) {
    CheckKeys(block, path,
              {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"});
    // Read by QueueRef when this object's components queue their references. Children get the same
    // rootPath, so "~" means the root of the tree at any depth.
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
        const Vector3 scale = ReadVector3(block["scale"], path + "/scale");
        // A scale has to pass two bounds, this one and the coordinate bound that ReadVector3 has
        // already applied; the smaller of the two decides.
        CheckBound(scale, SceneLoader::kMaxScale, path + "/scale", "a scale");
        t.SetLocalScale(scale);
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
            // The child is placed under its parent before its block is read, so the local
            // position, rotation and scale set next are relative to that parent from the start.
            Object& child = scene.CreateObject(RequireName(list[i], childPath), &object);
            ReadObject(list[i], child, childPath, rootPath);
        }
    }
}

void SceneBuilder::ReadComponent(const json& block, Object& object, const std::string& path) {
    // Set before the fields are read because QueueRef stores it as the holder of each reference.
    // CheckCopies later climbs from the holder to find what contains it.
    currentObject = &object;
    if (!block.is_object()) {
        Fail(path, "expected a component block, got " + Describe(block));
    }
    const std::string type = ReadString(Require(block, "type", path), path + "/type");
    const ComponentRegistry::Entry* entry = ComponentRegistry::Get().Find(type);
    if (!entry) {
        Fail(path + "/type", "unknown component \"" + type + "\"");
    }
    // Attached before its fields are read: the references queued while reading keep addresses
    // inside this component, which the object now holds until ResolveRefs fills them in.
    Component& component = object.Attach(entry->make());
    if (block.contains("enabled")) {
        component.SetEnabled(ReadBool(block["enabled"], path + "/enabled"));
    }
    SceneJsonReader reader(*this, block, path);
    component.Fields(reader);
    // Runs after Fields, because the reader's set of used keys is complete only then. CheckKeys
    // can't do this job: which fields are known depends on the component, so whatever it didn't
    // ask for is refused here.
    for (const auto& [key, value] : block.items()) {
        if (key != "type" && key != "enabled" && key != "//" && !reader.used.contains(key)) {
            Fail(path + "/" + key, "unknown field \"" + key + "\" of " + type);
        }
    }
}

// Turns each queued text into a handle. "/Player/Gun" names an object, or for a component field
// the fitting component on it; "/Player/Gun#Light" names the component by type. The first
// reference that can't be resolved ends the load.
void SceneBuilder::ResolveRefs() {
    for (PendingRef& ref : pending) {
        std::string target = ref.target;
        // "~" is exchanged for the root's path and the rest is kept with its slash: under
        // "/Player", "~/Gun#Light" becomes "/Player/Gun#Light". The slash is part of the test so
        // that a name such as "~Gun" is not taken for the short form. "~#Light" is not expanded
        // either.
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
                    // The first match in the object's component order wins; later ones of a
                    // fitting type are passed over without a message.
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
                // The text after '#' must equal the type name exactly, and the first such
                // component is taken. Whether the field can hold that type is tested separately
                // below, so a missing component and an unsuitable one give different messages.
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
        // Kept beside the id so that CheckCopies can work on the target directly.
        ref.found = found;
    }
}

namespace {
// The object a reference leads to, whether it named the object or one of its components. The cast
// at the end relies on ResolveRefs storing nothing but those two kinds.
const Object& ObjectOf(const Handled& h) {
    if (const auto* c = dynamic_cast<const Component*>(&h)) {
        return c->GetObject();
    }
    return static_cast<const Object&>(h);
}

// Climbs from object through its parents. An object counts as within itself, and a null object is
// within nothing.
bool IsWithin(const Object* object, const Object& root) {
    for (; object; object = object->Parent()) {
        if (object == &root) {
            return true;
        }
    }
    return false;
}
} // namespace

// A copy takes the copied object's whole tree along, references into that tree pointing into the
// copy. So a component that copies what contains it copies itself again in every copy, and so do
// copies that lead round to one another: each step of creation makes the next, without end.
void SceneBuilder::CheckCopies() const {
    std::vector<const PendingRef*> copies;
    for (const PendingRef& ref : pending) {
        if (ref.copied && ref.found) {
            copies.push_back(&ref);
        }
    }
    for (const PendingRef* ref : copies) {
        // The circle of a single copy is caught here for the sake of its plainer message. The
        // search below would find it too, as a copy that leads to itself.
        if (IsWithin(ref->holder, ObjectOf(*ref->found))) {
            Fail(ref->jsonPath,
                 "\"" + ref->target + "\" contains this component: every copy would copy itself again");
        }
    }
    // copy i leads to copy j when j's holder travels inside what i copies
    const std::size_t n = copies.size();
    std::vector<std::vector<std::size_t>> leadsTo(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Object& tree = ObjectOf(*copies[i]->found);
        for (std::size_t j = 0; j < n; ++j) {
            // If Gun holds a copy of Bullet (0) and Bullet holds a copy of Gun (1), then 0 copies
            // Bullet, where the holder of 1 sits, so 0 leads to 1; in the same way 1 leads to 0.
            // The search goes from 0 to 1, meets 0 still on the path and reports it.
            if (IsWithin(copies[j]->holder, tree)) {
                leadsTo[i].push_back(j);
            }
        }
    }
    // depth-first with an explicit stack: a copy met again while still on the path closes a circle
    enum class Mark { New, OnPath, Done };
    std::vector<Mark> mark(n, Mark::New);
    for (std::size_t start = 0; start < n; ++start) {
        if (mark[start] != Mark::New) {
            continue;
        }
        // Each entry is a copy and the position of the next link to follow from it, so the walk
        // resumes where it left off when a deeper copy is finished.
        std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}};
        mark[start] = Mark::OnPath;
        while (!stack.empty()) {
            // These refer into the stack's last entry and are lost when it is popped or when a
            // push makes the vector grow. That is why the mark is set before the pop, and why the
            // push is the last thing done in a round.
            auto& [at, next] = stack.back();
            if (next == leadsTo[at].size()) {
                mark[at] = Mark::Done;
                stack.pop_back();
                continue;
            }
            const std::size_t to = leadsTo[at][next++];
            if (mark[to] == Mark::OnPath) {
                Fail(copies[to]->jsonPath, "copying \"" + copies[to]->target +
                                               "\" leads back to it through \"" + copies[at]->target +
                                               "\": every copy would copy itself again");
            }
            // A copy marked Done has had all its links followed without closing a circle, so it
            // needs no second visit. Reaching it by two routes is fine: two spawners may share one
            // template.
            if (mark[to] == Mark::New) {
                mark[to] = Mark::OnPath;
                stack.push_back({to, 0});
            }
        }
    }
}

void SceneBuilder::CheckControls() {
    const auto check = [&](const Object& object, const char* what, const std::vector<std::string>& targets) {
        for (const std::string& t : targets) {
            // An empty text from UIEvent::Check means the target is in order; otherwise it is the
            // message. The place reported is the object's path in the scene, since the JSON path
            // is no longer at hand here.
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
    // Inactive objects are visited as well, so a bad target on a hidden menu is reported while
    // loading and not when the menu is first used.
    scene.ForEachObject(visit);
}
