// platform/backends/gl/GlTextMeshPass.cpp
#include "platform/backends/gl/GlTextMeshPass.h"

#include "platform/backends/gl/GlApi.h"

#include <cmath>

#include "platform/backends/gl/DrawnColor.h"
#include "platform/backends/gl/GlView.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/Object.h"

namespace {
// Turns the world's texts into glyph quads in one batch and draws them together. Each text is laid
// out flat around (0, 0) at a fixed size, then its corners are scaled and placed around the
// object's position along the camera's right and up vectors. The batch is cleared at the start of
// each Draw, so nothing carries over between frames.
constexpr float kLayoutSize = 48.0f; // laid out in these units, then scaled into the world
} // namespace

int GlTextMeshPass::Draw(const std::vector<TextMesh*>& texts, const GlView& view, const FontAtlas& font,
                         const GlProgram& program, unsigned atlasTexture) {
    batch.Clear();
    std::vector<FontAtlas::Quad> quads;
    for (const TextMesh* t : texts) {
        const Color color = DrawnColor(t->color);
        if (t->text.empty() || color.a <= 0.0f) {
            continue;
        }
        const Transform& transform = t->GetTransform();
        // one line of text is characterSize units tall, times the object's own scale
        const float height = t->characterSize * std::fabs(transform.LossyScale().y);
        // World units per layout unit: if a line is 60 units high in the layout and should be 1.5
        // high in the world, k is 0.025.
        const float k = height / font.LineHeight(kLayoutSize);
        // The huge width means no line is ever broken for being too long.
        const std::vector<std::string> lines = font.Wrap(t->text, kLayoutSize, 1e9f);
        const float lineHeight = font.LineHeight(kLayoutSize);
        // Half the block lies above the origin: two lines of 60 start at -60 and 0.
        const float top = -lineHeight * float(lines.size()) * 0.5f;
        const Vector3 origin = transform.Position();
        // Layout y grows downwards, hence the minus in front of the camera's up vector.
        const auto place = [&](float x, float y) {
            return origin + view.cameraRight * (x * k) - view.cameraUp * (y * k);
        };
        for (std::size_t i = 0; i < lines.size(); ++i) {
            quads.clear();
            const float baseline = top + lineHeight * float(i) + font.Ascent(kLayoutSize);
            font.LayoutLine(lines[i], kLayoutSize, -font.Width(lines[i], kLayoutSize) * 0.5f, baseline,
                            quads);
            for (const FontAtlas::Quad& q : quads) {
                const Vector3 corners[4] = {place(q.x0, q.y0), place(q.x1, q.y0), place(q.x1, q.y1),
                                            place(q.x0, q.y1)};
                batch.AddGlyph(corners, q, color);
            }
        }
    }
    glDisable(GL_DEPTH_TEST); // the score stays readable over whatever it floats in front of
    const int calls = batch.Draw(program, view.viewProjection, atlasTexture, font.SdfEdge());
    glEnable(GL_DEPTH_TEST);
    return calls;
}
