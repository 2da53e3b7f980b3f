// tests/fuzz/InputScriptFuzz.cpp — arbitrary bytes as an input script.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "app/InputScript.h"

// Feeds arbitrary bytes to the input-script parser; a parsed script is dropped, and a rejection
// must be an InputScriptError with a one-line message, since other exceptions escape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const InputScript script = InputScript::Parse(text, "fuzz.input");
        (void)script;
    } catch (const InputScriptError& e) {
        fuzz::CheckMessage(e.what(), "the input-script parser");
    }
    return 0;
}
