/*
 * Prefixes text, writes it to stderr and flushes it under one process-wide lock, so lines never
 * interleave.
 */
#include "server/ServiceLog.h"

#include <cstdio>
#include <mutex>

void ServiceLog::Line(const std::string& text) {
    static std::mutex mutex;
    const std::string line = "pullstar-leaderboard: " + text + "\n";
    const std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
