// platform/scene/DuplicateKeyFinder.h — one streaming pass over a scene file's text, before it is
// read as a document: the first key a block repeats (JSON allows it, but the last one would win
// silently), and lists and blocks nested deeper than the loader goes. Part of the scene loader.
#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class DuplicateKeyFinder final : public nlohmann::json_sax<nlohmann::json> {
public:
    using json = nlohmann::json;

    // Deep enough for any scene (the game's nests 15 levels); the pass stops at the first level
    // below it without recursing, so no file can exhaust the stack of a later step.
    static constexpr std::size_t kMaxDepth = 256;

    std::string duplicatePath; // the first repeated key; the pass goes on past it
    std::string tooDeepPath;   // the first list or block nested deeper than kMaxDepth

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(json::number_integer_t) override { return Value(); }
    bool number_unsigned(json::number_unsigned_t) override { return Value(); }
    bool number_float(json::number_float_t, const std::string&) override { return Value(); }
    bool string(std::string&) override { return Value(); }
    bool binary(json::binary_t&) override { return Value(); }
    bool start_object(std::size_t) override;
    bool key(std::string& k) override;
    bool end_object() override;
    bool start_array(std::size_t) override;
    bool end_array() override;
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override;

private:
    struct Frame {
        bool isObject;
        std::set<std::string> keys;
        std::string current;
        std::size_t index;
    };
    bool Open(bool isObject);
    // Counts list entries, so paths name them.
    bool Value();
    std::string Path() const;

    std::vector<Frame> frames;
};
