// platform/backends/gl/FontFinder.h — the system's fonts, as fontconfig knows them: the one the
// game's text is drawn in and, for a character that one lacks, a font that has it.
#pragma once
#include <optional>

#include "platform/backends/gl/FontAtlas.h"

class FontFinder {
public:
    // DejaVu Sans, the game's look, or the closest font fontconfig has in its place; none when
    // fontconfig knows no outline font at all.
    static std::optional<FontAtlas::Source> Default();
    // An outline font that holds the character, the closest to a sans-serif first.
    static std::optional<FontAtlas::Source> Covering(char32_t codePoint);
};
