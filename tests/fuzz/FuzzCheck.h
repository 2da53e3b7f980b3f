// tests/fuzz/FuzzCheck.h — what every fuzz target asks of a rejection: the reader's own error,
// with one line that says what was wrong. Anything else that escapes is a finding.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Stops the run (libFuzzer keeps the input) when the message is not a single non-empty line.
inline void CheckMessage(const std::string& message, const char* reader) {
    if (message.empty() || message.find('\n') != std::string::npos) {
        std::fprintf(stderr, "%s rejected an input without a one-line message: \"%s\"\n", reader,
                     message.c_str());
        std::abort();
    }
}

} // namespace fuzz
