// platform/backends/gl/GlUiPass.h — the retained UI over the scene: panels, labels, buttons,
// sliders and toggles where their (animated) rectangles are, then the leaderboard and advert
// overlays while they are open. The rectangles are the ones the UI system hit-tests.
#pragma once
#include <string>
#include <vector>

#include "platform/backends/gl/GlSdfBatch.h"

class Engine;
struct LeaderboardScreen;
class FontAtlas;
class UIElement;

class GlUiPass {
public:
    // Collects the frame's UI into the batch, baking the glyphs its texts bring.
    void Build(Engine& engine, FontAtlas& font);
    GlSdfBatch& Batch() { return batch; }

    // Text inside a rectangle: wrapped to its width, centred vertically, aligned "left",
    // "center" or "right".
    static void AddText(GlSdfBatch& batch, FontAtlas& font, std::string_view utf8, float size, float x,
                        float y, float w, float h, const std::string& alignment, const Color& color);

private:
    void AddElement(const UIElement& element, FontAtlas& font, bool hovered);
    // the leaderboard's card of the best ten and the player's own row, over the dimmed game
    void AddLeaderboard(const LeaderboardScreen& screen, FontAtlas& font);
    // the advert, over the whole screen
    void AddAdvert(const std::vector<std::string>& lines, FontAtlas& font);

    GlSdfBatch batch;
};
