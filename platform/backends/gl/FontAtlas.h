// platform/backends/gl/FontAtlas.h — the fonts of the game's text baked into one signed-distance
// atlas, and the layout of text with them: measuring, kerning, wrapping to a width.
//
// Signed distances keep the edges sharp at every size, so one atlas serves the small HUD labels
// and the large menu titles alike. The main font gives the look and the line metrics; a character
// it lacks (a player's name in another script) is taken from a fallback font that has it, and
// where no font has one it is drawn as a hollow box, so that a missing glyph shows as missing
// instead of vanishing. Glyphs beyond the common set are baked when a text first needs them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FontAtlas {
public:
    // A font file and the face inside it (collections hold several).
    struct Source {
        std::string path;
        int index = 0;
    };
    // Where a character the main font lacks can be found, if anywhere.
    using Fallbacks = std::function<std::optional<Source>(char32_t)>;

    // A glyph quad in the caller's units (y down) and its place in the atlas.
    struct Quad {
        float x0, y0, x1, y1;
        float u0, v0, u1, v1;
    };

    // None when the file is missing, not a regular file or not a font; `error` says why.
    static std::unique_ptr<FontAtlas> Load(const Source& font, std::string& error, Fallbacks fallbacks = {});
    // No font at all: every character is a missing box (spaces stay spaces).
    static std::unique_ptr<FontAtlas> BoxesOnly();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Bakes the glyphs of the text that the atlas does not hold yet. Measuring and layout use
    // what is baked, so a text is prepared before it is measured.
    void Prepare(std::string_view utf8);
    // Changes whenever the atlas' pixels do (to know when to upload them again).
    int Revision() const { return revision; }

    // the atlas: one byte per texel, distances with the glyph edge at SdfEdge()
    int AtlasWidth() const { return atlasWidth; }
    int AtlasHeight() const { return atlasHeight; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels; }
    float SdfEdge() const;

    // measures at a size in pixels (the height of the em square)
    float Ascent(float size) const;
    float LineHeight(float size) const;
    float Width(std::string_view utf8, float size) const;
    // The lines of the text broken at spaces and newlines so that each fits `maxWidth` (a
    // single word wider than that gets a line of its own).
    std::vector<std::string> Wrap(std::string_view utf8, float size, float maxWidth) const;
    // Appends the quads of one line whose pen starts at (x, baseline).
    void LayoutLine(std::string_view utf8, float size, float x, float baseline, std::vector<Quad>& out) const;
    // Whether a font gave the (prepared) code point a glyph of its own; others are boxes.
    bool HasGlyph(char32_t codePoint) const;
    // The file that the code point's glyph came from; empty for a box or an unprepared one.
    std::string SourceOf(char32_t codePoint) const;

    static std::vector<char32_t> DecodeUtf8(std::string_view utf8);
    static std::string EncodeUtf8(const std::vector<char32_t>& codePoints);

private:
    struct Glyph {
        float xOffset = 0, yOffset = 0, width = 0, height = 0; // at the base size
        int x = 0, y = 0;                                      // its texels in the atlas
        float advance = 0;
        int face = -1; // which font it came from; -1 for the missing box
        int index = 0; // its glyph in that font, for kerning
    };
    struct Face;
    struct Baked;

    FontAtlas();
    static std::unique_ptr<Face> OpenFace(const Source& source, std::string& error);
    void SetMetrics();
    void BakeCommonSet();
    void BakeBox();
    std::optional<Baked> BakeFromFaces(char32_t codePoint);
    int FaceWith(char32_t codePoint);
    int OpenFallback(const Source& source);
    bool Place(Baked& baked);
    const Glyph& Find(char32_t codePoint) const;
    float Kerning(const Glyph& left, const Glyph& right) const;

    std::vector<std::unique_ptr<Face>> faces; // the main font first
    Fallbacks fallbacks;
    std::unordered_map<char32_t, Glyph> glyphs;
    Glyph box;
    std::vector<std::uint8_t> pixels;
    int atlasWidth = 0;
    int atlasHeight = 0;
    int revision = 0;
    int shelfX = 1, shelfY = 1, shelfHeight = 0; // where the next glyph goes
    float ascent = 0, descent = 0, lineGap = 0;  // at the base size
};
