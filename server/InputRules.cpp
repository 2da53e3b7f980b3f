/*
 * Checks the form of names, limits and content types taken from requests. The functions keep no
 * state, so request threads can call them together. Player names are decoded one code point at a
 * time and counted that way, while the other rules work on single bytes.
 */
#include "server/InputRules.h"

#include <algorithm>
#include <cctype>

namespace {

// Decodes one UTF-8 sequence at `at`, refusing overlong forms, surrogates and values past
// U+10FFFF. Returns the code point and advances `at`, or -1.
long DecodeOne(std::string_view text, size_t& at) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the
    // comparisons.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    long value = 0;
    // The smallest code point that needs this length: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    long minimum = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return -1;
    }
    // Tested before the loop, so a sequence cut off at the end is not read past the text.
    if (at + length > text.size())
        return -1;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return -1;
        // For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives 0xE9.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return -1;
    at += length;
    return value;
}

bool IsControl(long codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

} // namespace

bool InputRules::IsPlayerName(std::string_view name) {
    size_t characters = 0;
    for (size_t at = 0; at < name.size();) {
        const long codePoint = DecodeOne(name, at);
        // Counts code points, not bytes, so a letter followed by a combining accent counts as two.
        // The 33rd ends the scan.
        if (codePoint < 0 || IsControl(codePoint) || ++characters > maxNameCharacters)
            return false;
    }
    return characters > 0;
}

bool InputRules::IsBoardName(std::string_view board) {
    return !board.empty() && board.size() <= maxBoardCharacters &&
           std::all_of(board.begin(), board.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
           });
}

std::optional<int> InputRules::TopLimit(std::string_view text) {
    // Three digits keep value at 999 or less, so it cannot overflow; "007" passes as 7.
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > maxTopLimit)
        return std::nullopt;
    return value;
}

bool InputRules::IsJsonContentType(std::string_view contentType) {
    const std::string_view mediaType = contentType.substr(0, contentType.find(';'));
    const size_t first = mediaType.find_first_not_of(" \t");
    // A blank type leaves here, before first is used in arithmetic.
    if (first == std::string_view::npos)
        return false;
    const size_t last = mediaType.find_last_not_of(" \t");
    const std::string_view trimmed = mediaType.substr(first, last - first + 1);
    constexpr std::string_view json = "application/json";
    // The sizes are compared first because std::equal reads as many characters from json as
    // trimmed has.
    return trimmed.size() == json.size() &&
           std::equal(trimmed.begin(), trimmed.end(), json.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}
