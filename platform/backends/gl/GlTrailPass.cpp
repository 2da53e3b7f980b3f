// platform/backends/gl/GlTrailPass.cpp
#include "platform/backends/gl/GlTrailPass.h"

#include "platform/backends/gl/GlApi.h"

#include <algorithm>

#include "platform/backends/gl/DrawnColor.h"
#include "platform/backends/gl/GlShaders.h"
#include "platform/backends/gl/GlView.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Object.h"

namespace {
// Rebuilds trails as camera-facing triangles on the CPU at every Draw and sends them out together.
// Build appends one trail's vertices to a shared float vector and makes no GL calls; Draw uploads
// that vector into the buffer whose layout the constructor recorded. This constant ties the three
// together: the floats Build writes per vertex, the constructor's stride and the vertex count in
// Draw must change as one. Everything except Build needs a current GL context.
constexpr int kVertexFloats = 7;

struct RibbonPoint {
    Vector3 position;
    float along; // 0 at the newest point, 1 where points expire
};
} // namespace

GlTrailPass::GlTrailPass(bool es) : program(TrailShader(), es) {
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const GLsizei stride = kVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    // The vertex array remembers the buffer bound at this moment, so the bind has to come first.
    // The stride is 28 bytes and the colour starts at byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
}

GlTrailPass::~GlTrailPass() {
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteVertexArrays(1, &vertexArray);
}

void GlTrailPass::Build(const TrailRenderer& trail, const GlView& view, std::vector<float>& out) {
    if (trail.time <= 0.0) {
        return;
    }
    std::vector<RibbonPoint> points;
    for (const TrailRenderer::Point& p : trail.Points()) {
        points.push_back({p.position, trail.LifeFraction(p, view.nowTicks)});
    }
    // the ribbon reaches the object itself, not only its last sample
    const Vector3 head = trail.GetTransform().Position();
    // Points run from oldest to newest, so the head goes at the back with a life fraction of 0. It
    // is left out when the last sample is already there, which would only add a segment without
    // length.
    if (points.empty() || !Vector3::Approximately(points.back().position, head)) {
        points.push_back({head, 0.0f});
    }
    if (points.size() < 2) {
        return;
    }
    const auto vertex = [&out](const Vector3& p, const Color& c) {
        out.insert(out.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a});
    };
    // Half the ribbon's width at a point, at right angles to both the path and the view. The
    // path's direction is taken from the neighbours on either side, clamped at the ends. If they
    // coincide, or the path points straight at the camera, the cross product vanishes and the
    // camera's right stands in.
    const auto sideAt = [&](std::size_t i) {
        const Vector3 ahead = points[std::min(i + 1, points.size() - 1)].position;
        const Vector3 behind = points[i == 0 ? 0 : i - 1].position;
        const Vector3 toCamera = view.cameraPosition - points[i].position;
        Vector3 side = Vector3::Cross(ahead - behind, toCamera).Normalized();
        if (side.SqrMagnitude() == 0.0f) {
            side = view.cameraRight;
        }
        // From a start width of 0.4 to an end width of 0, a point at 0.25 is 0.3 wide, so each
        // side gets 0.15.
        const float width = trail.startWidth + (trail.endWidth - trail.startWidth) * points[i].along;
        return side * (width * 0.5f);
    };
    // Neighbouring segments compute the same side at their common point, so the ribbon has no gaps
    // at bends. Three points give two segments, 12 vertices and 84 floats.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector3 sideA = sideAt(i);
        const Vector3 sideB = sideAt(i + 1);
        const Color colorA = DrawnColor(trail.colorGradient.Evaluate(points[i].along));
        const Color colorB = DrawnColor(trail.colorGradient.Evaluate(points[i + 1].along));
        const Vector3& a = points[i].position;
        const Vector3& b = points[i + 1].position;
        vertex(a - sideA, colorA);
        vertex(a + sideA, colorA);
        vertex(b + sideB, colorB);
        vertex(a - sideA, colorA);
        vertex(b + sideB, colorB);
        vertex(b - sideB, colorB);
    }
}

int GlTrailPass::Draw(const std::vector<TrailRenderer*>& trails, const GlView& view) {
    std::vector<float> data;
    for (const TrailRenderer* t : trails) {
        Build(*t, view, data);
    }
    if (data.empty()) {
        return 0;
    }
    program.Use();
    glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, view.viewProjection.m);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_DEPTH_TEST);
    // Trails are still hidden by nearer solid things but do not hide each other or what is drawn
    // later. The mask has to be restored below, because glClear also leaves depth alone while it
    // is off.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(data.size() / kVertexFloats));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    return 1;
}
