// platform/backends/gl/GlUiPass.cpp
#include "platform/backends/gl/GlUiPass.h"

#include <algorithm>

#include "platform/AdsClient.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/LeaderboardClient.h"
#include "platform/Slider.h"
#include "platform/Text.h"
#include "platform/Toggle.h"
#include "platform/UIElement.h"
#include "platform/UISystem.h"
#include "platform/backends/gl/DrawnColor.h"

namespace {
// the UI's own colours, for the parts of controls the scene does not colour
constexpr Color kTrack{0.22f, 0.25f, 0.32f, 1.0f};
constexpr Color kAccent{0.40f, 0.78f, 1.0f, 1.0f};
constexpr Color kKnob{0.95f, 0.97f, 1.0f, 1.0f};
constexpr Color kOverlayDim{0.02f, 0.03f, 0.05f, 0.82f};
constexpr Color kOverlayCard{0.11f, 0.13f, 0.18f, 1.0f};
constexpr Color kAdvert{0.03f, 0.03f, 0.05f, 1.0f};
constexpr Color kOverlayText{0.92f, 0.94f, 0.98f, 1.0f};

Color Faded(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

Color Lightened(const Color& c, float amount) {
    return {c.r + (1.0f - c.r) * amount, c.g + (1.0f - c.g) * amount, c.b + (1.0f - c.b) * amount, c.a};
}

struct Box {
    float x, y, w, h;
};

// The element's rectangle grown or shrunk about its centre by the animators' scale.
Box Scaled(const UIElement::Rect& r, float scale) {
    const float w = r.w * scale, h = r.h * scale;
    return {r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
}

void AddSlider(GlSdfBatch& batch, const Slider& slider, const Box& b, float alpha) {
    const float range = slider.maxValue - slider.minValue;
    const float t = range != 0.0f ? std::clamp((slider.Value() - slider.minValue) / range, 0.0f, 1.0f) : 0.0f;
    const float track = std::max(6.0f, b.h * 0.22f);
    const float knob = std::min(b.h, 40.0f);
    const float y = b.y + (b.h - track) * 0.5f;
    batch.AddRect(b.x, y, b.w, track, Faded(kTrack, alpha), track * 0.5f);
    batch.AddRect(b.x, y, b.w * t, track, Faded(kAccent, alpha), track * 0.5f);
    const float cx = b.x + b.w * t;
    batch.AddRect(cx - knob * 0.5f, b.y + (b.h - knob) * 0.5f, knob, knob, Faded(kKnob, alpha), knob * 0.5f);
}

void AddToggle(GlSdfBatch& batch, const Toggle& toggle, const Box& b, float alpha) {
    const float side = std::min(b.h, 48.0f) * 0.8f;
    const float x = b.x + std::min(8.0f, b.w * 0.1f);
    const float y = b.y + (b.h - side) * 0.5f;
    batch.AddRect(x, y, side, side, Faded(kKnob, alpha), side * 0.2f);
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

void GlUiPass::AddText(GlSdfBatch& batch, const FontAtlas& font, std::string_view utf8, float size, float x,
                       float y, float w, float h, const std::string& alignment, const Color& color) {
    if (utf8.empty() || size <= 0.0f) {
        return;
    }
    const float inset = alignment == "center" ? 0.0f : std::min(6.0f, w * 0.05f);
    const std::vector<std::string> lines = font.Wrap(utf8, size, std::max(w - 2.0f * inset, 1.0f));
    const float lineHeight = font.LineHeight(size);
    const float top = y + (h - lineHeight * float(lines.size())) * 0.5f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float width = font.Width(lines[i], size);
        float left = x + (w - width) * 0.5f;
        if (alignment == "left") {
            left = x + inset;
        } else if (alignment == "right") {
            left = x + w - inset - width;
        }
        batch.AddLine(font, lines[i], size, left, top + lineHeight * float(i) + font.Ascent(size), color);
    }
}

void GlUiPass::AddElement(const UIElement& element, const FontAtlas* font, bool hovered) {
    const float alpha = element.Alpha();
    const float scale = element.Scale();
    const Box b = Scaled(element.ScreenRect(), scale);
    Color panel = DrawnColor(element.color);
    const Button* button = element.GetComponent<Button>();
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
    if (const Text* text = element.GetComponent<Text>(); text && text->IsEnabled() && font) {
        AddText(batch, *font, text->text, text->fontSize * scale, b.x, b.y, b.w, b.h, text->alignment,
                Faded(DrawnColor(text->color), alpha));
    }
}

void GlUiPass::AddOverlay(const std::vector<std::string>& lines, bool fullScreen, const FontAtlas* font) {
    const float w = float(kScreenWidth), h = float(kScreenHeight);
    Box card{w * 0.5f - 380.0f, h * 0.5f - 290.0f, 760.0f, 580.0f};
    if (fullScreen) {
        batch.AddRect(0, 0, w, h, kAdvert);
        card = {80.0f, 80.0f, w - 160.0f, h - 160.0f};
    } else {
        batch.AddRect(0, 0, w, h, kOverlayDim);
        batch.AddRect(card.x, card.y, card.w, card.h, kOverlayCard, 22.0f);
    }
    if (!font || lines.empty()) {
        return;
    }
    // the first line is the title, the rest a list beneath it
    const float titleSize = 46.0f, lineSize = 32.0f;
    const float titleHeight = font->LineHeight(titleSize) * 1.4f;
    AddText(batch, *font, lines.front(), titleSize, card.x, card.y + 24.0f, card.w, titleHeight, "center",
            kOverlayText);
    float y = card.y + 24.0f + titleHeight;
    const float step = font->LineHeight(lineSize) * 1.15f;
    for (std::size_t i = 1; i < lines.size() && y + step <= card.y + card.h; ++i, y += step) {
        AddText(batch, *font, lines[i], lineSize, card.x + 40.0f, y, card.w - 80.0f, step, "center",
                kOverlayText);
    }
}

void GlUiPass::Build(Engine& engine, const FontAtlas* font) {
    batch.Clear();
    Scene& scene = engine.GetScene();
    const UIElement* hovered = engine.GetUI().HitTest(scene, engine.GetInput().PointerPosition());
    for (const UIElement* element : engine.GetUI().Elements(scene)) {
        AddElement(*element, font, element == hovered);
    }
    if (engine.GetLeaderboard().OverlayOpen()) {
        AddOverlay(engine.GetLeaderboard().OverlayLines(), false, font);
    }
    if (engine.GetAds().OverlayOpen()) {
        AddOverlay(engine.GetAds().OverlayLines(), true, font);
    }
}
