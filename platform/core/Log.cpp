// platform/core/Log.cpp
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>

// Each line is kept first, while keeping is on, and only then handed to the sink, if one is set.
// The queries below search kept lines alone and match the whole text, not part of it.
void Log::Write(Level level, const std::string& text) {
    const Line line{level, text};
    if (keepLines) {
        lines.push_back(line);
    }
    if (sink) {
        sink(line);
    }
}

bool Log::Contains(const std::string& text) const {
    return Count(text) > 0;
}

int Log::Count(const std::string& text) const {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.text == text; }));
}

void EngineMessage(const std::string& text) {
    std::fprintf(stderr, "pullstar: %s\n", text.c_str());
}
