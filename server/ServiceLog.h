// server/ServiceLog.h — the service's own lines on stderr: one per start, stop and failure.
#pragma once
#include <string>

class ServiceLog {
public:
    // "pullstar-leaderboard: TEXT", written whole even when many threads write at once
    static void Line(const std::string& text);
};
