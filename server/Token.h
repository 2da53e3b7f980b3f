// server/Token.h — a player's secret: 256 random bits written as 64 lowercase hex digits. The
// database keeps only the SHA-256 of the bits, so a copy of it lets nobody report as anyone.
#pragma once
#include <optional>
#include <string>
#include <string_view>

class Token {
public:
    // a fresh token from the system's random source; throws when the source fails
    static std::string New();
    // the SHA-256 of a well-formed token's bits as lowercase hex, or nothing for a malformed one
    static std::optional<std::string> HashOf(std::string_view token);
    // the token of an "Authorization: Bearer TOKEN" header value, or nothing
    static std::optional<std::string_view> FromAuthorization(std::string_view header);
};
