// tests/fuzz/RecordingFuzz.cpp — arbitrary bytes as a recording to replay: read, and checked
// against this build and scene as a replay would be.
//
// Each input is read twice: as it is, which tries the checksum check, and sealed with its own
// checksum, which takes it past that check into the rest of the reader. Without the second, only
// the rare mutation that kept a valid checksum would ever reach the fields, the store's base64 or
// the leaderboard tape.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "app/Recording.h"

namespace {
void Read(const std::string& text) {
    try {
        const Recording recording = Recording::Parse(text, "fuzz.rec");
        recording.CheckFits("0.1.0", "0000000000000000");
    } catch (const RecordingError& e) {
        fuzz::CheckMessage(e.what(), "the replay reader");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Read(text);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '}') {
        Read(Recording::Sealed(text));
    }
    return 0;
}
