// tests/fuzz/RecordingFuzz.cpp — arbitrary bytes as a recording to replay: read, and checked
// against this build and scene as a replay would be.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "app/Recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const Recording recording = Recording::Parse(text, "fuzz.rec");
        recording.CheckFits("0.1.0", "0000000000000000");
    } catch (const RecordingError& e) {
        fuzz::CheckMessage(e.what(), "the replay reader");
    }
    return 0;
}
