// platform/backends/gl/GlTrailPass.h — every trail as a ribbon turned towards the camera, its width
// and colour following the trail's gradient from the newest point to the oldest; all trails in
// one draw call.
#pragma once
#include <vector>

#include "platform/backends/gl/GlProgram.h"

class TrailRenderer;
struct GlView;

class GlTrailPass {
public:
    explicit GlTrailPass(bool es);
    ~GlTrailPass();
    GlTrailPass(const GlTrailPass&) = delete;
    GlTrailPass& operator=(const GlTrailPass&) = delete;

    // Returns the number of draw calls made (0 or 1).
    int Draw(const std::vector<TrailRenderer*>& trails, const GlView& view);
    // The triangles of one trail (position xyz and colour rgba per vertex), for tests.
    static void Build(const TrailRenderer& trail, const GlView& view, std::vector<float>& out);

private:
    GlProgram program;
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
};
