// platform/scene/SceneJsonReader.cpp
#include "platform/scene/SceneJsonReader.h"

#include "platform/render/Material.h"
#include "platform/scene/SceneBuilder.h"

// Turns each visited field into a lookup in one JSON block and a call to the builder reader for
// that type. Take finds the key and notes it as used, At extends the block's path for messages,
// and the result is written through the reference passed in. A key that is not in the block leaves
// the variable as it was, so the component's own default stands. References go to the builder's
// queue instead and get their handles later.
SceneJsonReader::SceneJsonReader(SceneBuilder& b, const json& blk, std::string p)
    : builder(b), block(blk), path(std::move(p)) {}

void SceneJsonReader::Field(const char* name, int& v) {
    if (const json* j = Take(name))
        v = builder.ReadInt(*j, At(name));
}

void SceneJsonReader::Field(const char* name, float& v) {
    if (const json* j = Take(name))
        v = builder.ReadFloat(*j, At(name));
}

// Every plain double goes through ReadSeconds, so a field of this type is treated as a time.
void SceneJsonReader::Field(const char* name, double& v) {
    if (const json* j = Take(name))
        v = builder.ReadSeconds(*j, At(name));
}

void SceneJsonReader::Field(const char* name, bool& v) {
    if (const json* j = Take(name))
        v = builder.ReadBool(*j, At(name));
}

void SceneJsonReader::Field(const char* name, std::string& v) {
    if (const json* j = Take(name))
        v = builder.ReadString(*j, At(name));
}

void SceneJsonReader::Field(const char* name, Vector2& v) {
    if (const json* j = Take(name))
        v = builder.ReadVector2(*j, At(name));
}

void SceneJsonReader::Field(const char* name, Vector3& v) {
    if (const json* j = Take(name))
        v = builder.ReadVector3(*j, At(name));
}

void SceneJsonReader::Field(const char* name, Color& v) {
    if (const json* j = Take(name))
        v = builder.ReadColor(*j, At(name));
}

void SceneJsonReader::Field(const char* name, Gradient& v) {
    if (const json* j = Take(name))
        v = builder.ReadGradient(*j, At(name));
}

void SceneJsonReader::Field(const char* name, LayerMask& v) {
    if (const json* j = Take(name))
        v = builder.ReadMask(*j, At(name));
}

void SceneJsonReader::Field(const char* name, std::vector<std::string>& v) {
    if (const json* j = Take(name))
        v = builder.ReadStrings(*j, At(name));
}

void SceneJsonReader::Field(const char* name, std::vector<AnimationState>& v) {
    if (const json* j = Take(name))
        v = builder.ReadStates(*j, At(name));
}

void SceneJsonReader::Field(const char* name, std::shared_ptr<AudioClip>& v) {
    if (const json* j = Take(name))
        v = builder.ReadClip(*j, At(name));
}

void SceneJsonReader::Field(const char* name, std::shared_ptr<Mesh>& v) {
    if (const json* j = Take(name))
        v = builder.ReadMesh(*j, At(name));
}

// The material is handed over to be changed in place, where the other overloads assign a returned
// value.
void SceneJsonReader::Field(const char* name, Material& v) {
    if (const json* j = Take(name))
        builder.ReadMaterial(*j, At(name), v);
}

void SceneJsonReader::RefField(const char* name, const RefSlot& slot) {
    if (const json* j = Take(name)) {
        builder.QueueRef(*j, At(name), slot.id, slot.accepts, slot.typeName, slot.isObject, slot.copied);
    }
}

void SceneJsonReader::RefListField(const char* name, const RefListSlot& slot) {
    const json* j = Take(name);
    if (!j) {
        return;
    }
    const json& list = builder.RequireArray(*j, At(name));
    // The list takes its final size before anything is queued: a queued reference keeps the
    // address of its handle, and resizing afterwards could move the elements. An empty list queues
    // nothing.
    slot.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Entries are named by zero-based index: the second entry of "targets" in the block at /a
        // is reported as /a/targets/1.
        builder.QueueRef(list[i], At(name) + "/" + std::to_string(i), slot.at(i), slot.accepts, slot.typeName,
                         slot.isObject, slot.copied);
    }
}

const SceneJsonReader::json* SceneJsonReader::Take(const char* name) {
    // Noted even when the block lacks the key: the set means "known to the component", not
    // "present in the file".
    used.insert(name);
    // The const operator[] must not be given a missing key, so contains is asked first. A key set
    // to null counts as present and reaches the reader.
    return block.contains(name) ? &block[name] : nullptr;
}

void SceneJsonReader::Count(const char* name, int& v, int max) {
    if (const json* j = Take(name)) {
        v = builder.ReadCount(*j, At(name), max);
    }
}

// The limits apply only to a value from the file; a default already in v is not checked.
void SceneJsonReader::Limited(const char* name, float& v, float min, float max) {
    if (const json* j = Take(name)) {
        v = builder.ReadLimited(*j, At(name), min, max);
    }
}

void SceneJsonReader::Limited(const char* name, double& v, double min, double max) {
    if (const json* j = Take(name)) {
        v = builder.ReadLimitedSeconds(*j, At(name), min, max);
    }
}
