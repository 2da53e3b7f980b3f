// platform/backends/gl/FontAtlas.cpp
#include "platform/backends/gl/FontAtlas.h"

#include <algorithm>
#include <cmath>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "platform/core/RegularFile.h"

namespace {
// DejaVu Sans is 0.7 MB; the largest fonts with every script in them stay well below this.
constexpr std::size_t kMaxFontBytes = 64u << 20;
constexpr float kBaseSize = 48.0f; // glyphs are baked at this em size
constexpr int kPadding = 6;        // texels of distance field around each glyph
constexpr unsigned char kOnEdge = 128;
constexpr float kDistanceScale = float(kOnEdge) / float(kPadding);
constexpr int kAtlasWidth = 1024;

// What the game's texts use: ASCII, Latin-1 and a few signs for labels and hints.
std::vector<char32_t> CodePoints() {
    std::vector<char32_t> points;
    for (char32_t c = 32; c < 127; ++c) {
        points.push_back(c);
    }
    for (char32_t c = 160; c < 256; ++c) {
        points.push_back(c);
    }
    for (const char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x2190, 0x2191,
                             0x2192, 0x2193, 0x2605, 0x2606, 0x25B6, 0x266A, 0x266B, 0x2713, 0x2715}) {
        points.push_back(c);
    }
    return points;
}
} // namespace

struct FontAtlas::Impl {
    std::vector<unsigned char> file;
    stbtt_fontinfo info{};
    float scale = 1.0f; // font units to base-size pixels
};

FontAtlas::FontAtlas() : impl(std::make_unique<Impl>()) {}
FontAtlas::~FontAtlas() = default;

std::unique_ptr<FontAtlas> FontAtlas::Load(const std::string& path, std::string& error) {
    const RegularFile::Contents font = RegularFile::Read(path, kMaxFontBytes);
    if (!font.Ok()) {
        error = font.error;
        return nullptr;
    }
    std::unique_ptr<FontAtlas> atlas(new FontAtlas());
    atlas->impl->file.assign(font.bytes.begin(), font.bytes.end());
    const unsigned char* data = atlas->impl->file.data();
    const int offset = atlas->impl->file.empty() ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&atlas->impl->info, data, offset)) {
        error = path + ": not a TrueType font";
        return nullptr;
    }
    atlas->Bake();
    return atlas;
}

void FontAtlas::Bake() {
    stbtt_fontinfo& info = impl->info;
    impl->scale = stbtt_ScaleForMappingEmToPixels(&info, kBaseSize);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    ascent = a * impl->scale;
    descent = d * impl->scale;
    lineGap = g * impl->scale;

    struct Baked {
        char32_t codePoint;
        Glyph glyph;
        std::vector<unsigned char> bitmap;
        int w, h;
    };
    std::vector<Baked> baked;
    for (const char32_t c : CodePoints()) {
        const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
        if (index == 0 && c != U' ') {
            continue; // not in the font: falls back to '?'
        }
        Baked b{c, {}, {}, 0, 0};
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
        b.glyph.advance = advance * impl->scale;
        int xoff = 0, yoff = 0;
        unsigned char* sdf = stbtt_GetGlyphSDF(&info, impl->scale, index, kPadding, kOnEdge, kDistanceScale,
                                               &b.w, &b.h, &xoff, &yoff);
        if (sdf) {
            b.bitmap.assign(sdf, sdf + b.w * b.h);
            stbtt_FreeSDF(sdf, nullptr);
            b.glyph.xOffset = float(xoff);
            b.glyph.yOffset = float(yoff);
            b.glyph.width = float(b.w);
            b.glyph.height = float(b.h);
        }
        baked.push_back(std::move(b));
    }

    // shelf packing, tallest first so the shelves stay tight
    std::vector<Baked*> order;
    for (Baked& b : baked) {
        order.push_back(&b);
    }
    std::sort(order.begin(), order.end(), [](const Baked* l, const Baked* r) { return l->h > r->h; });
    struct Place {
        int x, y;
    };
    std::unordered_map<char32_t, Place> places;
    int x = 1, y = 1, shelf = 0;
    for (const Baked* b : order) {
        if (x + b->w + 1 > kAtlasWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        places[b->codePoint] = {x, y};
        x += b->w + 1;
        shelf = std::max(shelf, b->h);
    }
    int height = 64;
    while (height < y + shelf + 1) {
        height *= 2;
    }
    atlasWidth = kAtlasWidth;
    atlasHeight = height;
    pixels.assign(static_cast<std::size_t>(atlasWidth) * atlasHeight, 0);
    for (Baked& b : baked) {
        const Place p = places[b.codePoint];
        for (int row = 0; row < b.h; ++row) {
            std::copy_n(b.bitmap.begin() + row * b.w, b.w, pixels.begin() + (p.y + row) * atlasWidth + p.x);
        }
        b.glyph.u0 = float(p.x) / atlasWidth;
        b.glyph.v0 = float(p.y) / atlasHeight;
        b.glyph.u1 = float(p.x + b.w) / atlasWidth;
        b.glyph.v1 = float(p.y + b.h) / atlasHeight;
        glyphs[b.codePoint] = b.glyph;
    }
}

float FontAtlas::SdfEdge() const {
    return float(kOnEdge) / 255.0f;
}

const FontAtlas::Glyph& FontAtlas::Find(char32_t codePoint) const {
    if (const auto it = glyphs.find(codePoint); it != glyphs.end()) {
        return it->second;
    }
    return glyphs.at(U'?');
}

float FontAtlas::Kerning(char32_t left, char32_t right) const {
    return stbtt_GetCodepointKernAdvance(&impl->info, static_cast<int>(left), static_cast<int>(right)) *
           impl->scale;
}

float FontAtlas::Ascent(float size) const {
    return ascent * size / kBaseSize;
}

float FontAtlas::LineHeight(float size) const {
    return (ascent - descent + lineGap) * size / kBaseSize;
}

float FontAtlas::Width(std::string_view utf8, float size) const {
    float width = 0.0f;
    char32_t previous = 0;
    for (const char32_t c : DecodeUtf8(utf8)) {
        if (previous) {
            width += Kerning(previous, c);
        }
        width += Find(c).advance;
        previous = c;
    }
    return width * size / kBaseSize;
}

std::vector<std::string> FontAtlas::Wrap(std::string_view utf8, float size, float maxWidth) const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= utf8.size()) {
        const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
        const std::string_view paragraph = utf8.substr(start, end - start);
        std::string line;
        std::size_t at = 0;
        while (at <= paragraph.size()) {
            const std::size_t space = std::min(paragraph.find(' ', at), paragraph.size());
            const std::string_view word = paragraph.substr(at, space - at);
            const std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            if (!line.empty() && Width(candidate, size) > maxWidth) {
                lines.push_back(line);
                line = std::string(word);
            } else {
                line = candidate;
            }
            at = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void FontAtlas::LayoutLine(std::string_view utf8, float size, float x, float baseline,
                           std::vector<Quad>& out) const {
    const float k = size / kBaseSize;
    float pen = x;
    char32_t previous = 0;
    for (const char32_t c : DecodeUtf8(utf8)) {
        if (previous) {
            pen += Kerning(previous, c) * k;
        }
        const Glyph& g = Find(c);
        if (g.width > 0.0f) {
            const float x0 = pen + g.xOffset * k;
            const float y0 = baseline + g.yOffset * k;
            out.push_back({x0, y0, x0 + g.width * k, y0 + g.height * k, g.u0, g.v0, g.u1, g.v1});
        }
        pen += g.advance * k;
        previous = c;
    }
}

std::vector<char32_t> FontAtlas::DecodeUtf8(std::string_view utf8) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xE  ? 2
                    : (lead >> 3) == 0x1E ? 3
                                          : -1;
        if (extra < 0 || i + extra >= utf8.size()) {
            points.push_back(U'?'); // a stray or cut-off byte
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        points.push_back(valid ? c : U'?');
        i += valid ? extra + 1 : 1;
    }
    return points;
}

std::string FontAtlas::EncodeUtf8(const std::vector<char32_t>& codePoints) {
    std::string utf8;
    for (const char32_t c : codePoints) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}
