// server/InputRules.h — what a request may carry, checked before anything reaches SQL.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class InputRules {
public:
    // 1 to 32 characters of valid UTF-8 with no control characters
    static bool IsPlayerName(std::string_view name);
    // [A-Za-z0-9_]{1,32}
    static bool IsBoardName(std::string_view board);
    // the top list's ?limit=: 1 to 100, digits only; nothing when malformed
    static std::optional<int> TopLimit(std::string_view text);
    // "application/json", with or without parameters, in any case
    static bool IsJsonContentType(std::string_view contentType);

    static constexpr size_t maxNameCharacters = 32;
    static constexpr size_t maxBoardCharacters = 32;
    static constexpr int maxTopLimit = 100;
    static constexpr int defaultTopLimit = 10;
    static constexpr size_t maxBodyBytes = 4096;
};
