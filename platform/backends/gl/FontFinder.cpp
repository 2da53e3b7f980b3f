// platform/backends/gl/FontFinder.cpp
#include "platform/backends/gl/FontFinder.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {
// Asks fontconfig for font files, by name or by a character that must be covered, and reduces its
// answers to a path and a face index. Both lookups first check that a configuration loaded, then
// build a query through Prepared and pass the fonts they get to SourceOf, which turns away bitmap
// fonts. The fontconfig objects created for a lookup sit in owning pointers, so early returns
// release them too.
template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Pattern = std::unique_ptr<FcPattern, Deleter<FcPattern, FcPatternDestroy>>;
using FontSet = std::unique_ptr<FcFontSet, Deleter<FcFontSet, FcFontSetDestroy>>;
using CharSet = std::unique_ptr<FcCharSet, Deleter<FcCharSet, FcCharSetDestroy>>;

// The configuration is read once; fonts installed while the game runs are not seen.
FcConfig* Config() {
    static FcConfig* const config = FcInitLoadConfigAndFonts();
    return config;
}

// The font that a pattern names, when it is an outline font stb_truetype can read.
std::optional<FontAtlas::Source> SourceOf(const FcPattern* font) {
    // This pointer refers to memory inside the pattern, so the path is copied into the Source
    // before the pattern goes away.
    FcChar8* file = nullptr;
    FcBool outline = FcFalse;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) {
        return std::nullopt;
    }
    // The result is ignored on purpose: a pattern without an index leaves 0, the first face.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return FontAtlas::Source{reinterpret_cast<const char*>(file), index};
}

// The configuration's rules and then the defaults must be filled in before matching or sorting.
// Outline is only a preference here, which is why SourceOf tests it again.
Pattern Prepared(const char* name) {
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name)));
    if (!pattern) {
        return nullptr;
    }
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    FcConfigSubstitute(Config(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}
} // namespace

std::optional<FontAtlas::Source> FontFinder::Default() {
    if (!Config()) {
        return std::nullopt;
    }
    const Pattern pattern = Prepared("DejaVu Sans:style=Book");
    if (!pattern) {
        return std::nullopt;
    }
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(Config(), pattern.get(), &result));
    return match ? SourceOf(match.get()) : std::nullopt;
}

std::optional<FontAtlas::Source> FontFinder::Covering(char32_t codePoint) {
    if (!Config()) {
        return std::nullopt;
    }
    const Pattern pattern = Prepared("sans-serif");
    const CharSet wanted(FcCharSetCreate());
    if (!pattern || !wanted) {
        return std::nullopt;
    }
    FcCharSetAddChar(wanted.get(), codePoint);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcResult result = FcResultNoMatch;
    // FcFalse keeps fonts that add no new coverage in the list.
    const FontSet sorted(FcFontSort(Config(), pattern.get(), FcFalse, nullptr, &result));
    if (!sorted) {
        return std::nullopt;
    }
    // Sorting only ranks by closeness, so a font near the top may still lack the character or be a
    // bitmap; the loop goes on until one passes both tests.
    for (int i = 0; i < sorted->nfont; ++i) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetHasChar(has, codePoint)) {
            if (std::optional<FontAtlas::Source> source = SourceOf(sorted->fonts[i])) {
                return source;
            }
        }
    }
    return std::nullopt;
}
