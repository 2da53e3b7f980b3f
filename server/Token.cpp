/*
 * Converts between raw bytes and lowercase hex around OpenSSL's random source and SHA-256. A
 * header value goes first through FromAuthorization, which strips the scheme and leaves the rest
 * unchecked, then through HashOf, which tests length and digits.
 */
#include "server/Token.h"

#include <array>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>

namespace {

constexpr size_t tokenBytes = 32;
constexpr char hexDigits[] = "0123456789abcdef";

std::string Hex(const unsigned char* bytes, size_t count) {
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // High half first: byte 0xAF becomes "af".
        text += hexDigits[bytes[i] >> 4];
        text += hexDigits[bytes[i] & 15];
    }
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1; // tokens are issued in lowercase only
}

} // namespace

std::string Token::New() {
    std::array<unsigned char, tokenBytes> bits{};
    if (RAND_bytes(bits.data(), static_cast<int>(bits.size())) != 1)
        throw std::runtime_error("the system's random source failed");
    return Hex(bits.data(), bits.size());
}

std::optional<std::string> Token::HashOf(std::string_view token) {
    // Exactly 64 characters, so the index 2 * i + 1 below stays in range.
    if (token.size() != tokenBytes * 2)
        return std::nullopt;
    std::array<unsigned char, tokenBytes> bits{};
    for (size_t i = 0; i < tokenBytes; ++i) {
        const int high = HexValue(token[2 * i]);
        const int low = HexValue(token[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "af" gives 10 * 16 + 15 = 175, undoing Hex.
        bits[i] = static_cast<unsigned char>(high * 16 + low);
    }
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    // The hash covers the 32 decoded bytes, not the 64 characters; hashing the text instead would
    // match no stored hash.
    SHA256(bits.data(), bits.size(), digest.data());
    return Hex(digest.data(), digest.size());
}

std::optional<std::string_view> Token::FromAuthorization(std::string_view header) {
    constexpr std::string_view scheme = "Bearer ";
    // "Bearer " with nothing after it is refused too.
    if (header.size() <= scheme.size())
        return std::nullopt;
    for (size_t i = 0; i < scheme.size(); ++i) {
        // the scheme's name is case-insensitive
        const char c = header[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const char expected =
            (scheme[i] >= 'A' && scheme[i] <= 'Z') ? static_cast<char>(scheme[i] - 'A' + 'a') : scheme[i];
        if (lower != expected)
            return std::nullopt;
    }
    // A view into the caller's header, valid only as long as that text lives.
    return header.substr(scheme.size());
}
