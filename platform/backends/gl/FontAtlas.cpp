// platform/backends/gl/FontAtlas.cpp
#include "platform/backends/gl/FontAtlas.h"

#include <algorithm>
#include <cmath>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
// The distance fields' roots in double: called with floats, stb's pow, cos and acos would reach
// the game's own float functions, exact to the bit for the simulation's sake and far slower, and
// baking the common set at load would take several times as long in the browser.
#define STBTT_pow(x, y) std::pow(double(x), double(y))
#define STBTT_cos(x) std::cos(double(x))
#define STBTT_acos(x) std::acos(double(x))
#include <stb/stb_truetype.h>

#include "platform/core/RegularFile.h"

namespace {
// DejaVu Sans is 0.7 MB; the largest fonts with every script in them stay well below this.
constexpr std::size_t kMaxFontBytes = 64u << 20;
// Glyph metrics are kept in pixels at this size, and the public measures scale by size /
// kBaseSize: text at 24 takes half of every stored value.
constexpr float kBaseSize = 48.0f; // glyphs are baked at this em size
constexpr int kPadding = 6;        // texels of distance field around each glyph
constexpr unsigned char kOnEdge = 128;
// About 21.3 steps per texel, so the field falls from 128 on the outline to 0 at 6 texels outside
// it, just where the padding ends.
constexpr float kDistanceScale = float(kOnEdge) / float(kPadding);
constexpr int kAtlasWidth = 1024;
// 4 MB of atlas: room for about a thousand glyphs beyond the common set; any more are boxes
constexpr int kMaxAtlasHeight = 4096;
// so many fallback fonts opened at most, however many scripts the texts hold
constexpr std::size_t kMaxFaces = 8;

// What the game's own texts use, baked at once: ASCII, Latin-1 and a few signs for labels and
// hints. Everything else (names in other scripts) is baked when it first shows.
std::vector<char32_t> CommonSet() {
    std::vector<char32_t> points;
    // The two ranges leave out the control characters: 127 here, and 128 to 159 before the next
    // loop.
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

// Characters that take no room of their own and never need a box.
bool IsInvisible(char32_t c) {
    return c == U' ' || c == U'\u00A0' || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF;
}

// Signed distance (negative inside) from a point to an axis-aligned box about the origin.
float BoxDistance(float x, float y, float halfWidth, float halfHeight) {
    // With half sizes of 10, the point (13, 14) gives dx 3 and dy 4, so 5 outside; (8, 0) gives -2
    // and -10, so -2, the distance to the nearest side.
    const float dx = std::abs(x) - halfWidth, dy = std::abs(y) - halfHeight;
    const float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
    return outside + std::min(std::max(dx, dy), 0.0f);
}
} // namespace

// One open font. stb's info points into the bytes of file, so these must stay put for as long as
// the face is used; the atlas holds faces by pointer, so adding one moves none.
struct FontAtlas::Face {
    Source source;
    std::string file;
    stbtt_fontinfo info{};
    float scale = 1.0f; // font units to base-size pixels
};

// A glyph between rasterising and placing: BakeFromFaces fills in the metrics and the bitmap, and
// Place adds the atlas position. A character with nothing to draw keeps w and h at 0.
struct FontAtlas::Baked {
    char32_t codePoint = 0;
    Glyph glyph;
    std::vector<unsigned char> bitmap;
    int w = 0, h = 0;
};

// The face at `source`, or none with the reason.
std::unique_ptr<FontAtlas::Face> FontAtlas::OpenFace(const Source& source, std::string& error) {
    RegularFile::Contents contents = RegularFile::Read(source.path, kMaxFontBytes);
    if (!contents.Ok()) {
        error = contents.error;
        return nullptr;
    }
    auto face = std::make_unique<FontAtlas::Face>();
    face->source = source;
    // The bytes move to their final home before stbtt_InitFont, which keeps a pointer to them.
    face->file = std::move(contents.bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(face->file.data());
    // An empty file gets -1 here, so stb is not asked to read a header that isn't there.
    const int offset = face->file.empty() ? -1 : stbtt_GetFontOffsetForIndex(data, source.index);
    if (offset < 0 || !stbtt_InitFont(&face->info, data, offset)) {
        error = source.path + ": not a TrueType or OpenType font";
        return nullptr;
    }
    face->scale = stbtt_ScaleForMappingEmToPixels(&face->info, kBaseSize);
    return face;
}

FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

// Opens the main font, then bakes the common set; further characters come in through Prepare. The
// face and the fallbacks must be in place before the baking, since a common sign missing from the
// main font is already looked for in the fallbacks. If the font can't be opened, the result is
// null and error says why.
std::unique_ptr<FontAtlas> FontAtlas::Load(const Source& font, std::string& error, Fallbacks fallbacks) {
    std::unique_ptr<Face> face = OpenFace(font, error);
    if (!face) {
        return nullptr;
    }
    std::unique_ptr<FontAtlas> atlas(new FontAtlas());
    atlas->faces.push_back(std::move(face));
    atlas->fallbacks = std::move(fallbacks);
    atlas->SetMetrics();
    atlas->BakeCommonSet();
    return atlas;
}

// An atlas without a font: FaceWith finds no face and asks for no fallback, so visible characters
// become boxes and blanks keep their advance.
std::unique_ptr<FontAtlas> FontAtlas::BoxesOnly() {
    std::unique_ptr<FontAtlas> atlas(new FontAtlas());
    atlas->SetMetrics();
    atlas->BakeCommonSet();
    return atlas;
}

void FontAtlas::SetMetrics() {
    if (faces.empty()) {
        ascent = 0.8f * kBaseSize; // a typical sans-serif's proportions
        descent = -0.2f * kBaseSize;
        lineGap = 0.0f;
        return;
    }
    const Face& main = *faces.front();
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&main.info, &a, &d, &g);
    ascent = a * main.scale;
    // stb gives the descent as a negative number below the baseline, as in the fontless case
    // above, and LineHeight relies on that sign.
    descent = d * main.scale;
    lineGap = g * main.scale;
}

// Bakes everything before placing anything, so that the bitmaps can be sorted by height. Glyphs
// enter the map only after Place has written their atlas positions into them.
void FontAtlas::BakeCommonSet() {
    atlasWidth = kAtlasWidth;
    atlasHeight = 64;
    pixels.assign(static_cast<std::size_t>(atlasWidth) * atlasHeight, 0);
    std::vector<Baked> baked;
    for (const char32_t c : CommonSet()) {
        if (std::optional<Baked> b = BakeFromFaces(c)) {
            baked.push_back(std::move(*b));
        }
    }
    // tallest first so that the shelves stay tight
    std::vector<Baked*> order;
    // These pointers hold because baked no longer grows; sorting them leaves the bitmaps where
    // they are.
    for (Baked& b : baked) {
        order.push_back(&b);
    }
    std::sort(order.begin(), order.end(), [](const Baked* l, const Baked* r) { return l->h > r->h; });
    for (Baked* b : order) {
        Place(*b);
    }
    BakeBox();
    for (const Baked& b : baked) {
        glyphs[b.codePoint] = b.glyph;
    }
    // Gives the box to the characters no face had. try_emplace leaves the entries stored above
    // alone, and BakeBox must have run by now for box to be filled in.
    for (const char32_t c : CommonSet()) {
        glyphs.try_emplace(c, box);
    }
    // Moves on when the atlas pixels change, here and in Prepare.
    ++revision;
}

// A hollow rectangle the size of a capital letter, baked as a distance field like any glyph.
void FontAtlas::BakeBox() {
    const float width = 0.55f * kBaseSize, height = 0.7f * kBaseSize, stroke = 0.07f * kBaseSize;
    const float margin = 0.08f * kBaseSize;
    Baked b;
    // The width of 26.4 rounds up to 27 and the height of 33.6 to 34; with padding on both sides
    // the bitmap is 39 by 46 texels.
    b.w = int(std::ceil(width)) + 2 * kPadding;
    b.h = int(std::ceil(height)) + 2 * kPadding;
    b.bitmap.resize(std::size_t(b.w) * b.h);
    for (int row = 0; row < b.h; ++row) {
        for (int col = 0; col < b.w; ++col) {
            // Samples at the texel's centre, measured from the middle of the bitmap.
            const float x = col + 0.5f - b.w * 0.5f, y = row + 0.5f - b.h * 0.5f;
            const float outer = BoxDistance(x, y, width * 0.5f, height * 0.5f);
            const float inner = BoxDistance(x, y, width * 0.5f - stroke, height * 0.5f - stroke);
            // The outer box with the inner one cut out: a point in the hollow has a negative inner
            // distance, which turns positive here and so counts as outside.
            const float distance = std::max(outer, -inner); // negative on the stroke
            const float value = float(kOnEdge) - distance * kDistanceScale;
            b.bitmap[std::size_t(row) * b.w + col] =
                static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f));
        }
    }
    // The offsets lead to the bitmap's corner, padding included. y grows downwards from the
    // baseline, so -33.6 - 6 = -39.6 puts the foot of the box on the baseline.
    b.glyph.xOffset = margin - kPadding;
    b.glyph.yOffset = -height - kPadding;
    b.glyph.width = float(b.w);
    b.glyph.height = float(b.h);
    b.glyph.advance = width + 2.0f * margin;
    // A negative face means that no font is behind the glyph; Kerning, HasGlyph and SourceOf test
    // for it before they index faces.
    b.glyph.face = -1;
    Place(b);
    box = b.glyph;
}

// The index of the first open face that has the character, the main font before the fallbacks in
// the order they were opened, or -1. Only when none has it is the fallback function asked, which
// may add a face. Glyph index 0 is a font's missing-glyph entry, so it counts as not found.
int FontAtlas::FaceWith(char32_t codePoint) {
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (stbtt_FindGlyphIndex(&faces[i]->info, static_cast<int>(codePoint)) != 0) {
            return int(i);
        }
    }
    // The main font counts towards kMaxFaces as well.
    if (!fallbacks || faces.size() >= kMaxFaces || faces.empty()) {
        return -1;
    }
    const std::optional<Source> found = fallbacks(codePoint);
    if (!found) {
        return -1;
    }
    const int face = OpenFallback(*found);
    if (face < 0 || stbtt_FindGlyphIndex(&faces[face]->info, static_cast<int>(codePoint)) == 0) {
        return -1; // the font said to have it does not
    }
    return face;
}

// The same path and index is opened only once. That case comes up when the fallback function names
// a font that FaceWith has just searched in vain.
int FontAtlas::OpenFallback(const Source& source) {
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (faces[i]->source.path == source.path && faces[i]->source.index == source.index) {
            return int(i);
        }
    }
    std::string error;
    std::unique_ptr<Face> face = OpenFace(source, error);
    // The reason is dropped: the character simply ends up without a face.
    if (!face) {
        return -1;
    }
    faces.push_back(std::move(face));
    return int(faces.size()) - 1;
}

// Metrics and bitmap for one character, not yet placed in the atlas. Nothing returned means that
// the caller should use the box. A font's own glyph comes before the blank made here, even for a
// space.
std::optional<FontAtlas::Baked> FontAtlas::BakeFromFaces(char32_t codePoint) {
    const int faceIndex = FaceWith(codePoint);
    if (faceIndex < 0) {
        if (!IsInvisible(codePoint)) {
            return std::nullopt; // a box
        }
        Baked blank; // a space no font has still takes a space's room; the zero-width ones none
        blank.codePoint = codePoint;
        blank.glyph.advance = codePoint == U' ' || codePoint == U'\u00A0' ? 0.28f * kBaseSize : 0.0f;
        blank.glyph.face = -2;
        return blank;
    }
    const Face& face = *faces[faceIndex];
    Baked b;
    b.codePoint = codePoint;
    b.glyph.face = faceIndex;
    b.glyph.index = stbtt_FindGlyphIndex(&face.info, static_cast<int>(codePoint));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face.info, b.glyph.index, &advance, &bearing);
    b.glyph.advance = advance * face.scale;
    int xoff = 0, yoff = 0;
    // stb returns null for a glyph without an outline, such as a space; it then keeps its advance
    // and has no bitmap. The offsets it gives already include the padding and the left bearing, so
    // bearing goes unused.
    unsigned char* sdf = stbtt_GetGlyphSDF(&face.info, face.scale, b.glyph.index, kPadding, kOnEdge,
                                           kDistanceScale, &b.w, &b.h, &xoff, &yoff);
    if (sdf) {
        b.bitmap.assign(sdf, sdf + b.w * b.h);
        stbtt_FreeSDF(sdf, nullptr);
        b.glyph.xOffset = float(xoff);
        b.glyph.yOffset = float(yoff);
        b.glyph.width = float(b.w);
        b.glyph.height = float(b.h);
    }
    return b;
}

// Puts the bitmap on the current shelf, or on a new one, growing the atlas as far as it may.
bool FontAtlas::Place(Baked& b) {
    // A free texel stays between neighbours and at the edges, so that filtered sampling doesn't
    // pick up the next glyph. With shelfX at 1000, a 39 wide bitmap needs 1040 of 1024 texels and
    // starts a new shelf.
    if (shelfX + b.w + 1 > atlasWidth) {
        shelfX = 1;
        shelfY += shelfHeight + 1;
        shelfHeight = 0;
    }
    int height = atlasHeight;
    // Doubling keeps the height a power of two: a 46 high bitmap at shelfY 60 needs 107 rows, so
    // 64 becomes 128.
    while (height < shelfY + b.h + 1 && height < kMaxAtlasHeight) {
        height *= 2;
    }
    if (height < shelfY + b.h + 1) {
        // The pixels and the height are still untouched here, and a lower bitmap may yet fit
        // later.
        return false;
    }
    if (height != atlasHeight) {
        atlasHeight = height; // rows are appended below: what is placed keeps its texels
        pixels.resize(std::size_t(atlasWidth) * atlasHeight, 0);
    }
    for (int row = 0; row < b.h; ++row) {
        std::copy_n(b.bitmap.begin() + std::size_t(row) * b.w, b.w,
                    pixels.begin() + std::size_t(shelfY + row) * atlasWidth + shelfX);
    }
    b.glyph.x = shelfX;
    b.glyph.y = shelfY;
    shelfX += b.w + 1;
    shelfHeight = std::max(shelfHeight, b.h);
    return true;
}

// Bakes the characters of a text that are not in the map yet. Call it before laying the text out:
// Find can't bake, and a growing atlas changes the v coordinates of quads made earlier.
void FontAtlas::Prepare(std::string_view utf8) {
    bool changed = false;
    for (const char32_t c : DecodeUtf8(utf8)) {
        if (glyphs.contains(c)) {
            continue;
        }
        std::optional<Baked> b = BakeFromFaces(c);
        const bool placed = b && Place(*b);
        // A failure is stored too, as the box, so that each character goes through the fonts and
        // the fallback function only once.
        glyphs[c] = placed ? b->glyph : box;
        changed = changed || placed;
    }
    if (changed) {
        ++revision;
    }
}

float FontAtlas::SdfEdge() const {
    // 128 / 255, about 0.502: the outline's value once the atlas bytes are read as 0 to 1.
    return float(kOnEdge) / 255.0f;
}

const FontAtlas::Glyph& FontAtlas::Find(char32_t codePoint) const {
    if (const auto it = glyphs.find(codePoint); it != glyphs.end()) {
        return it->second;
    }
    // Also the answer for a character that was never prepared.
    return box;
}

bool FontAtlas::HasGlyph(char32_t codePoint) const {
    const auto it = glyphs.find(codePoint);
    // The box and the made-up blanks are in the map but have negative faces, so they don't count.
    return it != glyphs.end() && it->second.face >= 0;
}

std::string FontAtlas::SourceOf(char32_t codePoint) const {
    const auto it = glyphs.find(codePoint);
    return it != glyphs.end() && it->second.face >= 0 ? faces[it->second.face]->source.path : std::string();
}

float FontAtlas::Kerning(const Glyph& left, const Glyph& right) const {
    // Glyph indices mean something only within their own font, so a pair from two fonts gets no
    // kerning. The result is in base-size pixels, and callers scale it.
    if (left.face < 0 || left.face != right.face) {
        return 0.0f;
    }
    const Face& face = *faces[left.face];
    return stbtt_GetGlyphKernAdvance(&face.info, left.index, right.index) * face.scale;
}

float FontAtlas::Ascent(float size) const {
    return ascent * size / kBaseSize;
}

float FontAtlas::LineHeight(float size) const {
    // descent is negative, so subtracting it adds the part below the baseline: without a font,
    // 38.4 + 9.6 gives 48 at the base size.
    return (ascent - descent + lineGap) * size / kBaseSize;
}

// Adds up the same kerning and advances as LayoutLine, so the measured width is where its pen
// ends, apart from rounding. It takes a single line: a newline is looked up like any other
// character.
float FontAtlas::Width(std::string_view utf8, float size) const {
    float width = 0.0f;
    const Glyph* previous = nullptr;
    for (const char32_t c : DecodeUtf8(utf8)) {
        const Glyph& g = Find(c);
        if (previous) {
            width += Kerning(*previous, g);
        }
        width += g.advance;
        previous = &g;
    }
    return width * size / kBaseSize;
}

// Fills each line with as many words as fit and keeps the line breaks of the text. An empty text
// gives one empty line, and a newline at the end gives an empty last line, because start may equal
// the size.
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
            // A word wider than maxWidth is not split: the test needs something on the line
            // already, so such a word gets a line to itself.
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
    // Texture coordinates use the atlas size of this moment, so quads must be laid out again after
    // the atlas has grown.
    const float u = 1.0f / float(atlasWidth), v = 1.0f / float(atlasHeight);
    float pen = x;
    const Glyph* previous = nullptr;
    for (const char32_t c : DecodeUtf8(utf8)) {
        const Glyph& g = Find(c);
        if (previous) {
            pen += Kerning(*previous, g) * k;
        }
        // Blanks add no quad but still move the pen.
        if (g.width > 0.0f) {
            const float x0 = pen + g.xOffset * k;
            const float y0 = baseline + g.yOffset * k;
            out.push_back({x0, y0, x0 + g.width * k, y0 + g.height * k, float(g.x) * u, float(g.y) * v,
                           (float(g.x) + g.width) * u, (float(g.y) + g.height) * v});
        }
        pen += g.advance * k;
        previous = &g;
    }
}

// Never fails: a byte that starts no whole sequence becomes a question mark. The bytes C3 A9 give
// 3 from the lead and 29 hex from the next byte, together E9 hex.
std::vector<char32_t> FontAtlas::DecodeUtf8(std::string_view utf8) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xE  ? 2
                    : (lead >> 3) == 0x1E ? 3
                                          : -1;
        // The whole sequence must lie within the text, so the loop below can't read past its end.
        if (extra < 0 || i + extra >= utf8.size()) {
            points.push_back(U'?'); // a stray or cut-off byte
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: five bits with one byte to follow, four with
        // two, three with three.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        points.push_back(valid ? c : U'?');
        // After a bad sequence only the lead byte is skipped, so that what follows is read afresh:
        // C3 41 gives a question mark and then A.
        i += valid ? extra + 1 : 1;
    }
    return points;
}

// Writes each code point in the shortest of four lengths, six bits to each following byte: 20AC
// hex becomes E2 82 AC.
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
