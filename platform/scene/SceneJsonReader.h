// platform/scene/SceneJsonReader.h — a component's fields read out of its block of a scene file,
// noting every key it used so the builder can refuse the rest. Part of the scene loader.
#pragma once
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/scene/FieldVisitor.h"

// Reads one component's fields out of one JSON block, driven by the component's own listing of its
// fields. Each call pulls a single key through the builder, which converts it or reports the
// mistake with its path. The builder and the block are held by reference, so both must outlive the
// reader.
class SceneBuilder;

class SceneJsonReader final : public FieldVisitor {
public:
    using json = nlohmann::json;

    SceneJsonReader(SceneBuilder& builder, const json& block, std::string path);

    // Complete only after the component has listed all its fields; checking the block against it
    // earlier would reject valid keys.
    std::set<std::string> used;

    void Field(const char* name, int& v) override;
    void Field(const char* name, float& v) override;
    void Field(const char* name, double& v) override;
    void Field(const char* name, bool& v) override;
    void Field(const char* name, std::string& v) override;
    void Field(const char* name, Vector2& v) override;
    void Field(const char* name, Vector3& v) override;
    void Field(const char* name, Color& v) override;
    void Field(const char* name, Gradient& v) override;
    void Field(const char* name, LayerMask& v) override;
    void Field(const char* name, std::vector<std::string>& v) override;
    void Field(const char* name, std::vector<AnimationState>& v) override;
    void Field(const char* name, std::shared_ptr<AudioClip>& v) override;
    void Field(const char* name, std::shared_ptr<Mesh>& v) override;
    void Field(const char* name, Material& v) override;
    void Count(const char* name, int& v, int max) override;
    void Limited(const char* name, float& v, float min, float max) override;
    void Limited(const char* name, double& v, double min, double max) override;

protected:
    void RefField(const char* name, const RefSlot& slot) override;
    void RefListField(const char* name, const RefListSlot& slot) override;

private:
    // Returns null for a missing key, and a pointer into the block otherwise, valid only while the
    // document lives.
    const json* Take(const char* name);
    // With the path /a/components/1 and the name speed this gives /a/components/1/speed.
    std::string At(const char* name) const { return path + "/" + name; }

    SceneBuilder& builder;
    const json& block;
    std::string path;
};
