// platform/backends/gl/GlSdfBatch.cpp
#include "platform/backends/gl/GlSdfBatch.h"

#include "platform/backends/gl/GlApi.h"

#include "platform/backends/gl/GlProgram.h"

namespace {
// Collects rounded rectangles and glyphs as triangles in one list of floats and draws them with a
// single call, in the order they were added, so later shapes cover earlier ones. Rectangles and
// glyphs both pass through Vertex and differ in the kind number it stores, which must agree with
// the shader. Draw uploads the list but does not empty it; Clear has to be called before a new set
// is collected.
constexpr int kVertexFloats = 13; // position, local, colour, shape
constexpr float kRect = 0.0f;
constexpr float kGlyph = 1.0f;
} // namespace

GlSdfBatch::GlSdfBatch() {
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const GLsizei stride = kVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    // The attributes start at floats 0, 3, 5 and 9, and the last one takes four, which makes the
    // 13 of the stride.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(9 * sizeof(float)));
    glBindVertexArray(0);
}

GlSdfBatch::~GlSdfBatch() {
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteVertexArrays(1, &vertexArray);
}

// The local pair means different things by kind: the offset from the centre for a rectangle, the
// atlas coordinates for a glyph. Glyphs leave the half sizes and the radius at zero.
void GlSdfBatch::Vertex(const Vector3& p, float localX, float localY, const Color& c, float kind, float halfW,
                        float halfH, float radius) {
    vertices.insert(vertices.end(),
                    {p.x, p.y, p.z, localX, localY, c.r, c.g, c.b, c.a, kind, halfW, halfH, radius});
}

void GlSdfBatch::AddRect(float x, float y, float w, float h, const Color& color, float radius) {
    if (w <= 0.0f || h <= 0.0f || color.a <= 0.0f) {
        return;
    }
    // one unit of margin so the antialiased edge is not cut off
    const float hw = w * 0.5f, hh = h * 0.5f;
    // For AddRect(10, 20, 100, 40) the half sizes are 50 and 20 and the centre is (60, 40). The
    // quad grows to 51 by 21 around it, covering x 9 to 111 and y 19 to 61, while the vertices
    // still carry the true 50 and 20 as the shape's edge.
    const float mx = hw + 1.0f, my = hh + 1.0f;
    const float cx = x + hw, cy = y + hh;
    const Vector3 tl(cx - mx, cy - my, 0), tr(cx + mx, cy - my, 0), br(cx + mx, cy + my, 0),
        bl(cx - mx, cy + my, 0);
    Vertex(tl, -mx, -my, color, kRect, hw, hh, radius);
    Vertex(tr, mx, -my, color, kRect, hw, hh, radius);
    Vertex(br, mx, my, color, kRect, hw, hh, radius);
    Vertex(tl, -mx, -my, color, kRect, hw, hh, radius);
    Vertex(br, mx, my, color, kRect, hw, hh, radius);
    Vertex(bl, -mx, my, color, kRect, hw, hh, radius);
}

void GlSdfBatch::AddGlyph(const Vector3 (&c)[4], const FontAtlas::Quad& q, const Color& color) {
    Vertex(c[0], q.u0, q.v0, color, kGlyph, 0, 0, 0);
    Vertex(c[1], q.u1, q.v0, color, kGlyph, 0, 0, 0);
    Vertex(c[2], q.u1, q.v1, color, kGlyph, 0, 0, 0);
    Vertex(c[0], q.u0, q.v0, color, kGlyph, 0, 0, 0);
    Vertex(c[2], q.u1, q.v1, color, kGlyph, 0, 0, 0);
    Vertex(c[3], q.u0, q.v1, color, kGlyph, 0, 0, 0);
}

void GlSdfBatch::AddLine(const FontAtlas& font, std::string_view utf8, float size, float x, float baseline,
                         const Color& color) {
    if (color.a <= 0.0f || size <= 0.0f) {
        return;
    }
    // Emptied but kept, so its memory is reused from line to line and the quads of the previous
    // line are not added again.
    scratch.clear();
    font.LayoutLine(utf8, size, x, baseline, scratch);
    for (const FontAtlas::Quad& q : scratch) {
        // With y running down, y0 is the top edge, which gives the corner order AddGlyph expects.
        const Vector3 corners[4] = {{q.x0, q.y0, 0}, {q.x1, q.y0, 0}, {q.x1, q.y1, 0}, {q.x0, q.y1, 0}};
        AddGlyph(corners, q, color);
    }
}

int GlSdfBatch::Draw(const GlProgram& program, const Matrix4& projection, unsigned atlasTexture, float edge) {
    // An empty batch returns before it touches any GL state.
    if (vertices.empty()) {
        return 0;
    }
    program.Use();
    glUniformMatrix4fv(program.Uniform("uProjection"), 1, GL_FALSE, projection.m);
    glUniform1i(program.Uniform("uAtlas"), 0);
    glUniform1f(program.Uniform("uEdge"), edge);
    // Texture unit 0 is the one uAtlas was just pointed at.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STREAM_DRAW);
    // The depth test is left as the caller set it; GlRenderer turns it off for the UI.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // One rectangle is 78 floats, which divided by 13 gives its 6 vertices.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / kVertexFloats));
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    return 1;
}
