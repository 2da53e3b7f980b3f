// platform/scene/DuplicateKeyFinder.cpp
#include "platform/scene/DuplicateKeyFinder.h"

// Follows the parser's events with a stack holding one frame per open object or list. Keys are
// checked against those already seen in their own object, and the stack spells out the path of a
// finding. Returning false ends the parse.
bool DuplicateKeyFinder::Open(bool isObject) {
    // Counts the new block in its parent list, so it must precede the push.
    Value();
    if (frames.size() >= kMaxDepth) {
        tooDeepPath = Path();
        return false;
    }
    frames.push_back({isObject, {}, {}, 0});
    return true;
}

bool DuplicateKeyFinder::start_object(std::size_t) {
    return Open(true);
}

bool DuplicateKeyFinder::start_array(std::size_t) {
    return Open(false);
}

bool DuplicateKeyFinder::key(std::string& k) {
    Frame& f = frames.back();
    // Set before the check so that the path ends in the repeated key.
    f.current = k;
    if (k != "//" && !f.keys.insert(k).second && duplicatePath.empty()) {
        duplicatePath = Path();
    }
    return true;
}

bool DuplicateKeyFinder::end_object() {
    frames.pop_back();
    return true;
}

bool DuplicateKeyFinder::end_array() {
    frames.pop_back();
    return true;
}

bool DuplicateKeyFinder::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
}

bool DuplicateKeyFinder::Value() {
    if (!frames.empty() && !frames.back().isObject) {
        ++frames.back().index;
    }
    return true;
}

std::string DuplicateKeyFinder::Path() const {
    std::string path;
    for (const Frame& f : frames) {
        // The index already counts the current entry, hence the minus one: a key b repeated in the
        // second entry of list a gives "/a/1/b".
        path += "/" + (f.isObject ? f.current : std::to_string(f.index - 1));
    }
    return path.empty() ? "/" : path;
}
