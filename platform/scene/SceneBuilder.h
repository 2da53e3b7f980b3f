// platform/scene/SceneBuilder.h — the objects, templates and layers of a scene file's document,
// built into an engine's scene, every mistake named with its JSON path. Part of the scene loader.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Color.h"
#include "platform/core/Gradient.h"
#include "platform/core/Handle.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/AnimationState.h"

class Engine;
class Material;
class Mesh;
class Object;
class Scene;

class SceneBuilder {
public:
    using json = nlohmann::json;

    SceneBuilder(Engine& engine, const std::string& file, const SceneLoader::ClipProvider& clips);

    [[noreturn]] void Fail(const std::string& jsonPath, const std::string& what) const;

    // Builds the whole document into the engine's (empty) scene.
    void Run(const json& doc);
    // "a list", "an integer", ... for messages.
    static std::string Describe(const json& value);

    // --- value readers used by the field visitor -------------------------------------------
    int ReadInt(const json& v, const std::string& path) const;
    float ReadFloat(const json& v, const std::string& path) const;
    double ReadSeconds(const json& v, const std::string& path) const;
    bool ReadBool(const json& v, const std::string& path) const;
    std::string ReadString(const json& v, const std::string& path) const;
    std::vector<float> ReadNumbers(const json& v, const std::string& path, std::size_t min,
                                   std::size_t max) const;
    Vector2 ReadVector2(const json& v, const std::string& path) const;
    Vector3 ReadVector3(const json& v, const std::string& path) const;
    Color ReadColor(const json& v, const std::string& path) const;
    Gradient ReadGradient(const json& v, const std::string& path) const;
    LayerMask ReadMask(const json& v, const std::string& path) const;
    std::vector<std::string> ReadStrings(const json& v, const std::string& path) const;
    std::vector<AnimationState> ReadStates(const json& v, const std::string& path) const;
    std::shared_ptr<AudioClip> ReadClip(const json& v, const std::string& path) const;
    std::shared_ptr<Mesh> ReadMesh(const json& v, const std::string& path) const;
    void ReadMaterial(const json& v, const std::string& path, Material& material) const;
    int ReadCount(const json& v, const std::string& path, int max) const;
    float ReadLimited(const json& v, const std::string& path, float min, float max) const;
    double ReadLimitedSeconds(const json& v, const std::string& path, double min, double max) const;
    void QueueRef(const json& v, const std::string& path, HandleId& id, bool (*accepts)(Handled*),
                  const char* typeName, bool isObject, bool copied);

    const json& RequireArray(const json& v, const std::string& path) const;

private:
    // A reference read in the first pass and resolved once every object exists.
    struct PendingRef {
        std::string jsonPath;
        std::string target;
        std::string rootPath; // for "~/..." paths: the path of the tree being defined
        HandleId* id;
        bool (*accepts)(Handled*);
        std::string typeName;
        bool isObject;
        bool copied;          // the holder copies what it names (Instantiate)
        const Object* holder; // the object of the component that holds the reference
        const Handled* found = nullptr;
    };

    const json& Require(const json& block, const char* key, const std::string& path) const;
    std::string RequireName(const json& block, const std::string& path) const;
    void CheckKeys(const json& block, const std::string& path,
                   std::initializer_list<const char*> known) const;
    int ReadLayer(const json& v, const std::string& path) const;
    void CheckBound(const Vector3& v, float bound, const std::string& path, const char* what) const;
    void CheckRange(double value, double min, double max, const json& v, const std::string& path) const;
    void ReadLayers(const json& layers);
    void ReadIgnoredPairs(const json& pairs);

    void ReadObject(const json& block, Object& object, const std::string& path, const std::string& rootPath);
    void ReadComponent(const json& block, Object& object, const std::string& path);
    void ResolveRefs();
    void CheckCopies() const;
    void CheckControls();

    Engine& engine;
    Scene& scene;
    const std::string& fileName;
    const SceneLoader::ClipProvider& clips;
    std::vector<PendingRef> pending;
    std::string currentRoot;
    Object* currentObject = nullptr; // the object whose components are being read
};
