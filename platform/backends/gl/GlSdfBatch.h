// platform/backends/gl/GlSdfBatch.h — rounded rectangles and signed-distance glyphs collected in
// drawing order and drawn with one call: the whole UI, or all text in the world.
#pragma once
#include <string_view>
#include <vector>

#include "platform/backends/gl/FontAtlas.h"
#include "platform/core/Color.h"
#include "platform/core/Matrix4.h"
#include "platform/core/Vector3.h"

class GlProgram;

class GlSdfBatch {
public:
    GlSdfBatch();
    ~GlSdfBatch();
    GlSdfBatch(const GlSdfBatch&) = delete;
    GlSdfBatch& operator=(const GlSdfBatch&) = delete;

    void Clear() { vertices.clear(); }
    bool Empty() const { return vertices.empty(); }

    // A filled rectangle in screen units (y down) with corners rounded by `radius`.
    void AddRect(float x, float y, float w, float h, const Color& color, float radius = 0.0f);
    // A glyph given by its corners: top left, top right, bottom right, bottom left.
    void AddGlyph(const Vector3 (&corners)[4], const FontAtlas::Quad& quad, const Color& color);
    // One line of text on the screen plane, its pen starting at (x, baseline).
    void AddLine(const FontAtlas& font, std::string_view utf8, float size, float x, float baseline,
                 const Color& color);

    // Draws everything collected; returns the number of draw calls (0 or 1).
    int Draw(const GlProgram& program, const Matrix4& projection, unsigned atlasTexture, float edge);

private:
    void Vertex(const Vector3& p, float localX, float localY, const Color& c, float kind, float halfW,
                float halfH, float radius);

    std::vector<float> vertices;
    std::vector<FontAtlas::Quad> scratch;
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
};
