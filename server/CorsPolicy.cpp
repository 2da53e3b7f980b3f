/*
 * Decides whether a request's origin fits one of the configured patterns, exactly or with a free
 * port.
 */
#include "server/CorsPolicy.h"

#include <algorithm>

bool CorsPolicy::Allows(std::string_view origin) const {
    return std::any_of(origins.begin(), origins.end(),
                       [&](const std::string& pattern) { return Matches(pattern, origin); });
}

bool CorsPolicy::Matches(std::string_view pattern, std::string_view origin) {
    if (!pattern.ends_with(":*"))
        return pattern == origin;
    // Keeping the colon stops a longer host name that merely begins the same from matching.
    const std::string_view prefix = pattern.substr(0, pattern.size() - 1); // keeps the ':'
    if (!origin.starts_with(prefix))
        return false;
    const std::string_view port = origin.substr(prefix.size());
    // An empty port would otherwise pass, since all_of is true for no characters.
    return !port.empty() && port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}
