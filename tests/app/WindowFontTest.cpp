// Fonts as a player meets them: found through fontconfig wherever they are installed, a name in
// another script drawn with the glyphs it needs (from a fallback font where the main one lacks
// them), a visible box where no font has a character, and a font that cannot be used replaced by
// the one found, with one line saying so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/Cli.h"

#if PULLSTAR_HAS_WINDOW
#include "app/WindowTestSupport.h"
#include "platform/backends/gl/FontAtlas.h"
#include "platform/backends/gl/FontFinder.h"

namespace fs = std::filesystem;

namespace {
// The main font fontconfig finds, and its siblings where Debian puts them.
std::string MainFont() {
    const std::optional<FontAtlas::Source> found = FontFinder::Default();
    return found ? found->path : std::string();
}

// Looks beside the main font only; an empty result tells the caller to skip.
std::string Sibling(const std::string& file) {
    const fs::path path = fs::path(MainFont()).parent_path() / file;
    return fs::exists(path) ? path.string() : std::string();
}

// Does not stop the test when loading fails: a function that returns a value cannot use ASSERT, so
// it records the failure and callers check the pointer before use.
std::unique_ptr<FontAtlas> Load(const std::string& path, FontAtlas::Fallbacks fallbacks = {}) {
    std::string error;
    auto font = FontAtlas::Load({path, 0}, error, std::move(fallbacks));
    EXPECT_TRUE(font) << error;
    return font;
}

// The texels of a quad, as the atlas holds them.
struct Texels {
    // Corners in whole texels, so they stay comparable when the atlas grows and the same texels
    // get other u and v values.
    int x0, y0, x1, y1;
};
// Adding 0.5 before the cut to int rounds to the nearest texel; a product of 11.9999 would
// otherwise become 11 where 12 is meant.
Texels TexelsOf(const FontAtlas& font, const FontAtlas::Quad& q) {
    return {int(q.u0 * font.AtlasWidth() + 0.5f), int(q.v0 * font.AtlasHeight() + 0.5f),
            int(q.u1 * font.AtlasWidth() + 0.5f), int(q.v1 * font.AtlasHeight() + 0.5f)};
}

// Size and position are fixed so that quads from separate calls can be compared.
std::vector<FontAtlas::Quad> Layout(const FontAtlas& font, const std::string& text) {
    std::vector<FontAtlas::Quad> quads;
    font.LayoutLine(text, 48.0f, 0.0f, 40.0f, quads);
    return quads;
}
} // namespace

TEST(Fonts, ANameInAnotherScriptIsBakedWhenItShowsAndWhatTheFontLacksIsABox) {
    ASSERT_FALSE(MainFont().empty()) << "fontconfig finds no font";
    auto font = Load(MainFont()); // no fallbacks: DejaVu alone
    ASSERT_TRUE(font);
    const std::string name = "Иван 李雷";
    // The revision number tells whether Prepare baked anything: it must change for new letters and
    // stay the same for a text already prepared, its lacking characters included.
    const int before = font->Revision();
    font->Prepare(name);
    EXPECT_NE(font->Revision(), before) << "the Cyrillic letters were not in the atlas yet";
    for (const char32_t c : std::u32string(U"Иван")) {
        EXPECT_TRUE(font->HasGlyph(c)) << "Cyrillic is drawn from the font";
    }
    EXPECT_FALSE(font->HasGlyph(U'李'));
    EXPECT_FALSE(font->HasGlyph(U'雷'));

    const int prepared = font->Revision();
    font->Prepare(name);
    EXPECT_EQ(font->Revision(), prepared) << "a text shown again bakes nothing";

    // every letter of the name has a quad: none is left out, the boxes included
    const std::vector<FontAtlas::Quad> quads = Layout(*font, name);
    // Seven characters give six quads, as the space has none: 0 to 3 are the Cyrillic letters, 4
    // and 5 the two boxes.
    ASSERT_EQ(quads.size(), 6u);
    const FontAtlas::Quad& li = quads[4];
    const FontAtlas::Quad& lei = quads[5];
    EXPECT_FLOAT_EQ(li.u0, lei.u0) << "both are the one box";
    EXPECT_GT(li.x1 - li.x0, 10.0f);
    // The quads may overlap, but by less than 12: with li ending at 100, lei has to start after
    // 88.
    EXPECT_GT(lei.x0, li.x1 - 12.0f) << "and each has room of its own";

    // the box is hollow: its outline is ink, its middle is not
    const Texels box = TexelsOf(*font, li);
    const auto ink = [&](int x, int y) { return font->Pixels()[std::size_t(y) * font->AtlasWidth() + x]; };
    // SdfEdge is a fraction, scaled here to the byte range; a texel above it lies inside the
    // shape.
    const int edge = int(font->SdfEdge() * 255.0f);
    const int midY = (box.y0 + box.y1) / 2;
    int strokes = 0;
    for (int x = box.x0; x < box.x1; ++x) {
        // Counts each step from empty to ink along the middle row. A hollow box gives 2, one for
        // each side; a solid one would give 1.
        strokes += ink(x, midY) > edge && ink(x - 1, midY) <= edge;
    }
    EXPECT_EQ(strokes, 2) << "two sides cross the middle row";
    EXPECT_LT(ink((box.x0 + box.x1) / 2, midY), edge) << "the middle is empty";
    EXPECT_NE(font->Width("李", 32.0f), font->Width("?", 32.0f)) << "a box, not a question mark";
}

TEST(Fonts, ACharacterTheMainFontLacksComesFromTheFallbackThatHasIt) {
    // DejaVu Serif has no Hebrew; DejaVu Sans has
    const std::string serif = Sibling("DejaVuSerif.ttf");
    const std::string sans = Sibling("DejaVuSans.ttf");
    if (serif.empty() || sans.empty()) {
        GTEST_SKIP() << "needs DejaVu Sans and Serif side by side";
    }
    const fs::path directory = MakeTempDir("font-dir");
    struct Case {
        const char* what;
        std::string fallback; // what the finder answers for the alef; empty: nothing
        std::string source;   // where the alef comes from; empty: a box
    };
    // Each case answers for the alef in another way; whatever cannot supply the glyph has to end
    // as a box and not as a failure.
    const Case cases[] = {
        {"a font that has it", sans, sans},
        {"a font that says it has it but has not", serif, ""},
        {"a font file that is gone", "/nonexistent/font.ttf", ""},
        {"a directory in place of a font", directory.string(), ""},
        {"no font at all", "", ""},
    };
    for (const Case& c : cases) {
        int asked = 0;
        // Gives the same answer whatever character is asked for, and counts the questions. The
        // counter is declared before the font, so it outlives the callback the font holds.
        auto font = Load(serif, [&](char32_t) -> std::optional<FontAtlas::Source> {
            ++asked;
            if (c.fallback.empty()) {
                return std::nullopt;
            }
            return FontAtlas::Source{c.fallback, 0};
        });
        ASSERT_TRUE(font);
        font->Prepare("שלום א");
        EXPECT_EQ(font->HasGlyph(U'א'), !c.source.empty()) << c.what;
        EXPECT_EQ(font->SourceOf(U'א'), c.source) << c.what;
        EXPECT_EQ(font->SourceOf(U'A'), serif) << c.what << ": the main font keeps its own letters";
        // The count has to stand still in the failing cases too, so a search that found nothing
        // must be remembered as well as one that succeeded.
        const int askedOnce = asked;
        font->Prepare("שלום א");
        EXPECT_EQ(asked, askedOnce) << c.what << ": a text shown again asks for nothing";
    }
}

TEST(Fonts, FontconfigFindsTheMainFontAndOneForAScript) {
    const std::optional<FontAtlas::Source> main = FontFinder::Default();
    ASSERT_TRUE(main);
    EXPECT_NE(main->path.find("DejaVuSans"), std::string::npos) << main->path << " (DejaVu is installed)";
    const std::optional<FontAtlas::Source> cyrillic = FontFinder::Covering(U'Ж');
    ASSERT_TRUE(cyrillic);
    // The answer from fontconfig is tried out: the file it names is loaded and must really hold
    // the letter.
    auto font = Load(cyrillic->path);
    ASSERT_TRUE(font);
    font->Prepare("Ж");
    EXPECT_TRUE(font->HasGlyph(U'Ж')) << cyrillic->path;
    EXPECT_FALSE(FontFinder::Covering(U'\U0010FFFD')) << "no font has a private-use character";
}

TEST(Fonts, WithNoFontAtAllEveryCharacterIsABoxAndSpacesStaySpaces) {
    auto font = FontAtlas::BoxesOnly();
    font->Prepare("GO ПУСК");
    EXPECT_FALSE(font->HasGlyph(U'G'));
    // GO and ПУСК make six boxes; the space between them takes up width, as the checks below show,
    // but no quad.
    EXPECT_EQ(Layout(*font, "GO ПУСК").size(), 6u);
    EXPECT_GT(font->Width("GO", 32.0f), 0.0f);
    EXPECT_GT(font->Width("G O", 32.0f), font->Width("GO", 32.0f));
    EXPECT_GT(font->LineHeight(32.0f), font->Ascent(32.0f));
}

TEST(Fonts, AGrowingAtlasKeepsTheTexelsOfWhatItHeld) {
    auto font = Load(MainFont());
    ASSERT_TRUE(font);
    const Texels before = TexelsOf(*font, Layout(*font, "A").front());
    const int height = font->AtlasHeight();
    std::u32string many;
    // These are 1072 characters, 0x0100 to 0x052F, meant to be more than the atlas has room for at
    // its present height.
    for (char32_t c = 0x0100; c < 0x0530; ++c) { // Latin Extended, IPA, Greek, Cyrillic
        many += c;
    }
    font->Prepare(FontAtlas::EncodeUtf8(std::vector<char32_t>(many.begin(), many.end())));
    // Without growth the comparison below would prove nothing.
    ASSERT_GT(font->AtlasHeight(), height);
    const Texels after = TexelsOf(*font, Layout(*font, "A").front());
    // Texel positions are compared and not v values, which shrink as the atlas gets taller: row 64
    // is 0.25 of 256 rows but 0.125 of 512.
    EXPECT_EQ(after.x0, before.x0);
    EXPECT_EQ(after.y0, before.y0);
    EXPECT_EQ(after.y1, before.y1);
    EXPECT_TRUE(font->HasGlyph(U'Ω'));
}

// The binary: a font that cannot be used is one line, and the text is drawn with the one found.
class FontOption : public ::testing::Test {
protected:
    void SetUp() override {
        if (!DrawingRig::Get()) {
            GTEST_SKIP() << "no display (run under xvfb-run)";
        }
        dir = MakeTempDir("font-option");
    }
    // Runs after a skip as well; dir is then still empty and remove_all finds nothing to remove.
    void TearDown() override { fs::remove_all(dir); }

    // Seed, frame and --offline are fixed so that two runs with the same font can be compared byte
    // for byte.
    CliResult Menu(const std::string& png, const std::string& extra) {
        return RunPullstar("--screenshot " + png + " --screenshot-frame 20 --seed 3 --offline " + extra);
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir;
};

TEST_F(FontOption, AFontThatCannotBeUsedIsOneLineAndTheFoundOneDrawsTheSameMenu) {
    const std::string expected = dir + "/default.png";
    ASSERT_EQ(Menu(expected, "").exitCode, 0);
    const std::string notAFont = dir + "/not-a-font.ttf";
    std::ofstream(notAFont) << "this is not a font";
    fs::create_directories(dir + "/a-directory.ttf");
    const std::string cases[] = {dir + "/missing.ttf", notAFont, dir + "/a-directory.ttf"};
    for (const std::string& bad : cases) {
        const std::string png = dir + "/fallback.png";
        const CliResult run = Menu(png, "--font " + bad);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The only line break has to be the last character, so a second line of complaint fails.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(MainFont()), std::string::npos) << "names the font it draws with: " << run.err;
        EXPECT_EQ(Slurp(png), Slurp(expected)) << bad << ": the menu looks as it does by default";
    }
}

TEST_F(FontOption, AnotherFontIsHonoured) {
    const std::string serif = Sibling("DejaVuSerif.ttf");
    if (serif.empty()) {
        GTEST_SKIP() << "needs DejaVu Serif beside DejaVu Sans";
    }
    ASSERT_EQ(Menu(dir + "/default.png", "").exitCode, 0);
    const CliResult run = Menu(dir + "/serif.png", "--font " + serif);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A usable font brings no message, and the pictures must then differ, or the option was
    // ignored.
    EXPECT_EQ(run.err, "");
    EXPECT_NE(Slurp(dir + "/serif.png"), Slurp(dir + "/default.png"));
}
#endif
