// The window's arithmetic that needs no display: the colour actually drawn, the letterboxed game
// area and its mapping of presses, and text measured and broken into lines.
#include <gtest/gtest.h>

#include "platform/input/Input.h"

#if PULLSTAR_HAS_WINDOW
#include "platform/backends/gl/DrawnColor.h"
#include "platform/backends/gl/FontAtlas.h"
#include "platform/backends/gl/FontFinder.h"
#include "platform/backends/sdl/ScreenFit.h"

namespace {

// The alpha is judged as the byte it rounds to, so 1.4/255 counts as 1 and turns opaque, while
// 0.4/255 rounds to 0 and keeps its own value. From 2/255 up an alpha stands as it is, and results
// are held between 0 and 1.
TEST(DrawnColor, ThePalettesOneByteAlphaIsOpaqueAndOtherAlphasStand) {
    struct Case {
        float alpha;
        float drawn;
    };
    const Case cases[] = {
        {1.0f / 255.0f, 1.0f}, // the palette's alpha byte of 1
        {1.4f / 255.0f, 1.0f}, // still the byte 1 once rounded
        {0.0f, 0.0f},
        {0.4f / 255.0f, 0.4f / 255.0f},
        {2.0f / 255.0f, 2.0f / 255.0f},
        {0.5f, 0.5f},
        {1.0f, 1.0f},
        {1.5f, 1.0f}, // gradient keys may go above 1
        {-0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(DrawnAlpha(c.alpha), c.drawn) << c.alpha * 255.0f << "/255";
    }
    // Only the alpha changes on the way through. Translucency is asked of the drawn colour, since
    // the raw 1/255 would look almost invisible.
    const Color drawn = DrawnColor({0.2f, 0.4f, 0.6f, 1.0f / 255.0f});
    EXPECT_EQ(drawn, Color(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_FALSE(IsTranslucent(drawn));
    EXPECT_TRUE(IsTranslucent(DrawnColor({1, 1, 1, 0.5f})));
}

TEST(ScreenFit, TheGameAreaIsTheLargestCentred16By9RectangleAndPressesMapIntoIt) {
    struct Case {
        const char* what;
        Vector2 window;
        PixelRect area;
        Vector2 press;  // a window point
        Vector2 mapped; // where it lands on the 1280×720 screen
        bool inside;
    };
    // In 960×720 the scale is the smaller of 960/1280 and 720/720, which is 0.75. The area is then
    // 540 high with (720 - 540) / 2 = 90 above it, and a press at y = 40 maps to (40 - 90) / 0.75
    // = -66.67. Presses off the area are mapped without clamping, so Inside has to be asked
    // separately. The far corner itself still counts as inside.
    const Case cases[] = {
        {"the game's own size", {1280, 720}, {0, 0, 1280, 720}, {640, 360}, {640, 360}, true},
        {"a high-DPI drawable of twice the size",
         {2560, 1440},
         {0, 0, 2560, 1440},
         {2560, 1440},
         {1280, 720},
         true},
        {"a taller window: bars above and below", {960, 720}, {0, 90, 960, 540}, {480, 90}, {640, 0}, true},
        {"a press on the bar above", {960, 720}, {0, 90, 960, 540}, {480, 40}, {640, -66.6667f}, false},
        {"a wider window: bars left and right", {1920, 720}, {320, 0, 1280, 720}, {320, 0}, {0, 0}, true},
        {"a press on the bar to the right", {1920, 720}, {320, 0, 1280, 720}, {1700, 10}, {1380, 10}, false},
    };
    for (const Case& c : cases) {
        const ScreenFit fit(c.window, {kScreenWidth, kScreenHeight});
        const PixelRect area = fit.GameArea();
        EXPECT_EQ(area.x, c.area.x) << c.what;
        EXPECT_EQ(area.y, c.area.y) << c.what;
        EXPECT_EQ(area.w, c.area.w) << c.what;
        EXPECT_EQ(area.h, c.area.h) << c.what;
        const Vector2 mapped = fit.ToVirtual(c.press);
        EXPECT_NEAR(mapped.x, c.mapped.x, 0.01f) << c.what;
        EXPECT_NEAR(mapped.y, c.mapped.y, 0.01f) << c.what;
        EXPECT_EQ(fit.Inside(c.press), c.inside) << c.what;
    }
}

// A window of no size would give a scale of zero, so the area is held to at least one pixel each
// way.
TEST(ScreenFit, AMinimisedWindowMapsNothingAndStillHasAnArea) {
    const ScreenFit fit({0, 0}, {kScreenWidth, kScreenHeight});
    EXPECT_GE(fit.GameArea().w, 1);
    EXPECT_GE(fit.GameArea().h, 1);
    EXPECT_FALSE(fit.Inside({-1, -1}));
}

// the font is baked once for the suite
class Font : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        const std::optional<FontAtlas::Source> found = FontFinder::Default();
        ASSERT_TRUE(found) << "fontconfig finds no font";
        font = FontAtlas::Load(*found, error); // no fallbacks: what one font lacks is a box
        ASSERT_TRUE(font) << error;
    }
    static void TearDownTestSuite() { font.reset(); }
    // A failed assertion in the suite's setup does not by itself keep the tests from running in
    // every GoogleTest version, so each test checks the font before using it.
    void SetUp() override { ASSERT_TRUE(font); }
    static std::unique_ptr<FontAtlas> font;
};
std::unique_ptr<FontAtlas> Font::font;

TEST_F(Font, TextIsBrokenAtSpacesToFitItsWidth) {
    const float size = 32.0f;
    const std::string text = "Tap the ground to drop a star";
    // The width is measured from the font in use, so the test holds for whichever font was found.
    // The extra pixel absorbs rounding but leaves no room for another word.
    const float width = font->Width("Tap the ground", size) + 1.0f;
    const std::vector<std::string> lines = font->Wrap(text, size, width);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "Tap the ground");
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(font->Width(line, size), width) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, text) << "no word lost or split";
    EXPECT_EQ(font->Wrap("one\ntwo", size, 1000.0f), (std::vector<std::string>{"one", "two"}));
    // At 5 pixels even one word is too wide, and it must come back whole rather than be cut or
    // dropped.
    EXPECT_EQ(font->Wrap("unbreakable", size, 5.0f), (std::vector<std::string>{"unbreakable"}))
        << "a word wider than the line keeps a line of its own";
}

TEST_F(Font, WidthsScaleWithSize) {
    EXPECT_NEAR(font->Width("HIGH SCORE", 64.0f), 2.0f * font->Width("HIGH SCORE", 32.0f), 0.01f);
    EXPECT_GT(font->LineHeight(48.0f), font->Ascent(48.0f));
    EXPECT_TRUE(font->HasGlyph(U'×'));
    EXPECT_TRUE(font->HasGlyph(U'é'));
}

TEST(Utf8, BrokenBytesBecomeQuestionMarksWithoutLosingWhatFollows) {
    struct Case {
        const char* what;
        std::string text;
        std::u32string points;
    };
    // Each byte that cannot be decoded gives one question mark, so the two bytes of the cut-off
    // sequence give two. A lead byte must not swallow the plain byte after it: C3 then A gives
    // "?A". The literals are split because a hex escape would otherwise take the following letter
    // as another digit.
    const Case cases[] = {
        {"plain", "x2", U"x2"},
        {"two and three bytes", "\xC3\x97\xE2\x98\x85", U"×★"},
        {"a stray continuation byte",
         "a\x80"
         "b",
         U"a?b"},
        {"a sequence cut off at the end", "a\xE2\x98", U"a??"},
        {"a lead byte followed by a plain one",
         "\xC3"
         "A",
         U"?A"},
    };
    for (const Case& c : cases) {
        const std::vector<char32_t> decoded = FontAtlas::DecodeUtf8(c.text);
        EXPECT_EQ(std::u32string(decoded.begin(), decoded.end()), c.points) << c.what;
    }
}

} // namespace
#endif
