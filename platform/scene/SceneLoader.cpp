// platform/scene/SceneLoader.cpp — the scene file read and checked once, then built at every load.
#include "platform/scene/SceneLoader.h"

#include <nlohmann/json.hpp>

#include "platform/core/RegularFile.h"
#include "platform/scene/DuplicateKeyFinder.h"
#include "platform/scene/JsonMessage.h"
#include "platform/scene/SceneBuilder.h"

using json = nlohmann::json;

namespace {
// Reads the text once to reject what the loader must never read: lists and blocks nested too
// deep, broken JSON and repeated keys. The streaming pass goes first: it holds no document and
// never recurses, so the depth is known before anything else takes the file apart.
void CheckText(const std::string& text, const std::string& file) {
    DuplicateKeyFinder finder;
    json::sax_parse(text, &finder);
    if (!finder.tooDeepPath.empty()) {
        throw SceneError(file + ": " + finder.tooDeepPath + ": lists and blocks nest deeper than " +
                         std::to_string(DuplicateKeyFinder::kMaxDepth) + " levels");
    }
    try {
        const json parsed = json::parse(text);
        (void)parsed;
    } catch (const json::exception& e) {
        // a syntax error, or a number too large to hold (1e999)
        throw SceneError(file + ": not valid JSON: " + JsonMessage::Readable(e.what()));
    }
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
    SceneBuilder builder(engine, path, clips);
    builder.Run(doc);
}
