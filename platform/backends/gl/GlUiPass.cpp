// platform/backends/gl/GlUiPass.cpp
#include "platform/backends/gl/GlUiPass.h"

#include <algorithm>

#include "platform/backends/gl/DrawnColor.h"
#include "platform/backends/gl/FontAtlas.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/services/AdsClient.h"
#include "platform/services/LeaderboardClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/UISystem.h"

namespace {
// the UI's own colours, for the parts of controls the scene does not colour
constexpr Color kTrack{0.22f, 0.25f, 0.32f, 1.0f};
constexpr Color kAccent{0.40f, 0.78f, 1.0f, 1.0f};
constexpr Color kKnob{0.95f, 0.97f, 1.0f, 1.0f};
constexpr Color kOverlayDim{0.02f, 0.03f, 0.05f, 0.82f};
constexpr Color kOverlayCard{0.11f, 0.13f, 0.18f, 1.0f};
constexpr Color kAdvert{0.03f, 0.03f, 0.05f, 1.0f};
constexpr Color kOverlayText{0.92f, 0.94f, 0.98f, 1.0f};
constexpr Color kOwnRow{0.18f, 0.24f, 0.34f, 1.0f};

// Multiplies instead of replacing, so a colour that is already translucent stays so: 0.7 faded by
// 0.5 is 0.35.
Color Faded(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

// Moves each channel part of the way to white, so 0.5 lightened by 0.12 is 0.56 and channels up to
// 1 never pass 1. Alpha is kept.
Color Lightened(const Color& c, float amount) {
    return {c.r + (1.0f - c.r) * amount, c.g + (1.0f - c.g) * amount, c.b + (1.0f - c.b) * amount, c.a};
}

// A player's name as one line: control characters would break the row.
std::string PrintableName(const std::string& name) {
    std::string printable = name;
    // Works byte by byte without harming UTF-8, whose multi-byte characters use only bytes from
    // 0x80 up. The cast matters: where char is signed those bytes are negative and would pass for
    // control characters.
    for (char& c : printable) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return printable;
}

// The text cut short with an ellipsis where it is wider than the room for it.
std::string Fitted(FontAtlas& font, const std::string& text, float size, float width) {
    font.Prepare(text);
    if (font.Width(text, size) <= width) {
        return text;
    }
    // Cutting whole code points keeps a multi-byte character from being split.
    std::vector<char32_t> points = FontAtlas::DecodeUtf8(text);
    std::string cut;
    // Drops one character at a time and measures again with the ellipsis in place: "abcdef" is
    // tried as "abcde…", then "abcd…". If nothing fits, the ellipsis alone is returned, even when
    // it is wider than the room.
    while (!points.empty()) {
        points.pop_back();
        cut = FontAtlas::EncodeUtf8(points) + "\u2026";
        if (font.Width(cut, size) <= width) {
            break;
        }
    }
    return cut;
}

struct Box {
    float x, y, w, h;
};

// The element's rectangle grown or shrunk about its centre by the animators' scale.
Box Scaled(const UIElement::Rect& r, float scale) {
    // A rectangle 100 wide at x 20, scaled by 0.8, becomes 80 wide at x 30, so its centre stays at
    // 70.
    const float w = r.w * scale, h = r.h * scale;
    return {r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
}

void AddSlider(GlSdfBatch& batch, const Slider& slider, const Box& b, float alpha) {
    const float range = slider.maxValue - slider.minValue;
    // An empty range puts the knob at the left end instead of dividing by zero. A value outside
    // the range is held at the nearer end.
    const float t = range != 0.0f ? std::clamp((slider.Value() - slider.minValue) / range, 0.0f, 1.0f) : 0.0f;
    const float track = std::max(6.0f, b.h * 0.22f);
    const float knob = std::min(b.h, 40.0f);
    const float y = b.y + (b.h - track) * 0.5f;
    batch.AddRect(b.x, y, b.w, track, Faded(kTrack, alpha), track * 0.5f);
    batch.AddRect(b.x, y, b.w * t, track, Faded(kAccent, alpha), track * 0.5f);
    // The knob's centre travels the full width of the box, so at either end half of the knob
    // reaches past it, up to 20 units.
    const float cx = b.x + b.w * t;
    batch.AddRect(cx - knob * 0.5f, b.y + (b.h - knob) * 0.5f, knob, knob, Faded(kKnob, alpha), knob * 0.5f);
}

void AddToggle(GlSdfBatch& batch, const Toggle& toggle, const Box& b, float alpha) {
    // The box stops growing once the element is 48 high, where its side is 38.4.
    const float side = std::min(b.h, 48.0f) * 0.8f;
    const float x = b.x + std::min(8.0f, b.w * 0.1f);
    const float y = b.y + (b.h - side) * 0.5f;
    batch.AddRect(x, y, side, side, Faded(kKnob, alpha), side * 0.2f);
    // Squares drawn over each other make the outline: the inner one leaves a border of 14% on each
    // side, and the mark, inset by 30%, covers the middle 40%.
    const float inset = side * 0.14f;
    batch.AddRect(x + inset, y + inset, side - 2 * inset, side - 2 * inset, Faded(kTrack, alpha),
                  side * 0.12f);
    if (toggle.IsOn()) {
        const float mark = side * 0.3f;
        batch.AddRect(x + mark, y + mark, side - 2 * mark, side - 2 * mark, Faded(kAccent, alpha),
                      side * 0.06f);
    }
}
} // namespace

void GlUiPass::AddText(GlSdfBatch& batch, FontAtlas& font, std::string_view utf8, float size, float x,
                       float y, float w, float h, const std::string& alignment, const Color& color) {
    if (utf8.empty() || size <= 0.0f) {
        return;
    }
    font.Prepare(utf8);
    // Centred text needs no margin. Otherwise it is 5% of the width, at most 6 units: a box 76
    // wide gets 3.8.
    const float inset = alignment == "center" ? 0.0f : std::min(6.0f, w * 0.05f);
    // The floor of 1 keeps the wrap width positive in very narrow boxes.
    const std::vector<std::string> lines = font.Wrap(utf8, size, std::max(w - 2.0f * inset, 1.0f));
    const float lineHeight = font.LineHeight(size);
    // Text taller than its box spills out equally above and below: two lines of 30 in a height of
    // 40 start 10 above y.
    const float top = y + (h - lineHeight * float(lines.size())) * 0.5f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float width = font.Width(lines[i], size);
        // Centring is the fallback, so an unknown alignment string is centred too.
        float left = x + (w - width) * 0.5f;
        if (alignment == "left") {
            left = x + inset;
        } else if (alignment == "right") {
            left = x + w - inset - width;
        }
        batch.AddLine(font, lines[i], size, left, top + lineHeight * float(i) + font.Ascent(size), color);
    }
}

// Draws from back to front, since later entries cover earlier ones: the panel, then slider or
// toggle, then the label. Position, corner radius and font size all take the element's scale, and
// its alpha fades every part, so an animated element moves and fades as one.
void GlUiPass::AddElement(const UIElement& element, FontAtlas& font, bool hovered) {
    const float alpha = element.Alpha();
    const float scale = element.Scale();
    const Box b = Scaled(element.ScreenRect(), scale);
    Color panel = DrawnColor(element.color);
    const Button* button = element.GetComponent<Button>();
    // Only a button that can be pressed lightens under the pointer; a disabled one or a plain
    // panel keeps its colour.
    if (hovered && button && button->interactable) {
        panel = Lightened(panel, 0.12f);
    }
    batch.AddRect(b.x, b.y, b.w, b.h, Faded(panel, alpha), element.cornerRadius * scale);
    if (const Slider* slider = element.GetComponent<Slider>(); slider && slider->IsEnabled()) {
        AddSlider(batch, *slider, b, alpha);
    }
    if (const Toggle* toggle = element.GetComponent<Toggle>(); toggle && toggle->IsEnabled()) {
        AddToggle(batch, *toggle, b, alpha);
    }
    if (const Text* text = element.GetComponent<Text>(); text && text->IsEnabled()) {
        AddText(batch, font, text->text, text->fontSize * scale, b.x, b.y, b.w, b.h, text->alignment,
                Faded(DrawnColor(text->color), alpha));
    }
}

void GlUiPass::AddLeaderboard(const LeaderboardScreen& screen, FontAtlas& f) {
    const Box card{kScreenWidth * 0.5f - 380.0f, kScreenHeight * 0.5f - 300.0f, 760.0f, 600.0f};
    batch.AddRect(0, 0, float(kScreenWidth), float(kScreenHeight), kOverlayDim);
    batch.AddRect(card.x, card.y, card.w, card.h, kOverlayCard, 22.0f);
    AddText(batch, f, screen.title, 46.0f, card.x, card.y + 16.0f, card.w, 70.0f, "center", kOverlayText);
    const float rowHeight = 38.0f, size = 28.0f;
    // Ten rows of 38 end 476 below the card's top. The player's own row then runs from 490 to 528,
    // clear of the closing hint at 556, so a change to the row height or count has to keep that
    // room.
    const float top = card.y + 96.0f;
    const auto addRow = [&](const LeaderboardRow& row, float y, bool own) {
        if (own) {
            batch.AddRect(card.x + 24.0f, y, card.w - 48.0f, rowHeight, kOwnRow, 8.0f);
        }
        const Color text = own ? kAccent : kOverlayText;
        AddText(batch, f, std::to_string(row.rank), size, card.x + 24.0f, y, 76.0f, rowHeight, "right", text);
        // The name is cut to 420 because AddText would wrap a longer one onto a second line. Its
        // column of 440 less two margins of 6 leaves 428, so a fitted name stays on one line.
        AddText(batch, f, Fitted(f, PrintableName(row.player), size, 420.0f), size, card.x + 120.0f, y,
                440.0f, rowHeight, "left", text);
        AddText(batch, f, std::to_string(row.score), size, card.x + card.w - 220.0f, y, 180.0f, rowHeight,
                "right", text);
    };
    bool userShown = false;
    const std::size_t shown = std::min<std::size_t>(screen.top.size(), 10);
    for (std::size_t i = 0; i < shown; ++i) {
        const LeaderboardRow& row = screen.top[i];
        // Rank and name both have to match, so another player with the same name at a different
        // rank is not marked as the user.
        const bool own = screen.user && screen.user->rank == row.rank && screen.user->player == row.player;
        userShown = userShown || own;
        addRow(row, top + rowHeight * float(i), own);
    }
    if (screen.top.empty()) {
        AddText(batch, f, "No scores yet", size, card.x, top + rowHeight * 4.0f, card.w, rowHeight, "center",
                Faded(kOverlayText, 0.7f));
    }
    // the player's own standing below the best ten, when it is not among them
    const float below = top + rowHeight * 10.0f + 14.0f;
    // Three cases: a user outside the rows above gets a divider and a row here, a user already
    // shown adds nothing, and no user at all gets the message.
    if (screen.user && !userShown) {
        batch.AddRect(card.x + 40.0f, below - 8.0f, card.w - 80.0f, 2.0f, Faded(kOverlayText, 0.25f));
        addRow(*screen.user, below, true);
    } else if (!screen.user) {
        AddText(batch, f, "No score of yours yet", size, card.x, below, card.w, rowHeight, "center",
                Faded(kOverlayText, 0.7f));
    }
    AddText(batch, f, "Tap to close", 22.0f, card.x, card.y + card.h - 44.0f, card.w, 32.0f, "center",
            Faded(kOverlayText, 0.55f));
}

void GlUiPass::AddAdvert(const std::vector<std::string>& lines, FontAtlas& font) {
    batch.AddRect(0, 0, float(kScreenWidth), float(kScreenHeight), kAdvert);
    // With no lines the backdrop still covers the screen.
    if (lines.empty()) {
        return;
    }
    // the first line large in the middle of the screen, the rest beneath it
    const float titleSize = 52.0f, lineSize = 32.0f;
    float y = kScreenHeight * 0.5f - 80.0f;
    AddText(batch, font, lines.front(), titleSize, 80.0f, y, kScreenWidth - 160.0f, 90.0f, "center",
            kOverlayText);
    y += 100.0f;
    // Lines start 20 below the middle and follow every 44 units. Those that would begin within 60
    // units of the bottom edge are dropped.
    for (std::size_t i = 1; i < lines.size() && y < kScreenHeight - 60.0f; ++i, y += 44.0f) {
        AddText(batch, font, lines[i], lineSize, 80.0f, y, kScreenWidth - 160.0f, 44.0f, "center",
                Faded(kOverlayText, 0.8f));
    }
}

// Refills the batch from scratch, and the order of calls is the order of layers: elements as the
// UI system lists them, then the leaderboard, then the advert, which hides everything beneath it.
// The hovered element is found once, before the loop, and compared by address.
void GlUiPass::Build(Engine& engine, FontAtlas& font) {
    batch.Clear();
    Scene& scene = engine.GetScene();
    const UIElement* hovered = engine.GetUI().HitTest(scene, engine.GetInput().PointerPosition());
    for (const UIElement* element : engine.GetUI().Elements(scene)) {
        AddElement(*element, font, element == hovered);
    }
    if (engine.GetLeaderboard().OverlayOpen()) {
        AddLeaderboard(engine.GetLeaderboard().OverlayContent(), font);
    }
    if (engine.GetAds().OverlayOpen()) {
        AddAdvert(engine.GetAds().OverlayLines(), font);
    }
}
