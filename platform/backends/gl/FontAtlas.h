// platform/backends/gl/FontAtlas.h — one TrueType font baked into a signed-distance atlas, and
// the layout of text with it: measuring, kerning, wrapping to a width.
//
// Signed distances keep the edges sharp at every size, so one atlas serves the small HUD labels
// and the large menu titles alike.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FontAtlas {
public:
    // A glyph quad in the caller's units (y down) and its place in the atlas.
    struct Quad {
        float x0, y0, x1, y1;
        float u0, v0, u1, v1;
    };

    // None when the file is missing or not a font; `error` says why.
    static std::unique_ptr<FontAtlas> Load(const std::string& path, std::string& error);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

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
    // Whether the font has a glyph of its own for the code point (others are drawn as '?').
    bool HasGlyph(char32_t codePoint) const { return glyphs.contains(codePoint); }

    static std::vector<char32_t> DecodeUtf8(std::string_view utf8);
    static std::string EncodeUtf8(const std::vector<char32_t>& codePoints);

private:
    struct Glyph {
        float xOffset = 0, yOffset = 0, width = 0, height = 0; // at the base size
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        float advance = 0;
    };
    struct Impl;

    FontAtlas();
    void Bake();
    const Glyph& Find(char32_t codePoint) const;
    float Kerning(char32_t left, char32_t right) const;

    std::unique_ptr<Impl> impl;
    std::unordered_map<char32_t, Glyph> glyphs;
    std::vector<std::uint8_t> pixels;
    int atlasWidth = 0;
    int atlasHeight = 0;
    float ascent = 0, descent = 0, lineGap = 0; // at the base size
};
