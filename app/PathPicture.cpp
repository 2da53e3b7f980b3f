// app/PathPicture.cpp
#include "app/PathPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/goals/Goal.h"
#include "game/player/PlayerScript.h"
#include "platform/engine/Engine.h"
#include "platform/physics/BoxCollider.h"

#ifdef PULLSTAR_HAS_WINDOW
#include "platform/backends/gl/Image.h"
#include "platform/backends/gl/PngFile.h"
#endif

namespace {
// Packs the generation into the upper 32 bits and the index into the lower, so generation 2 with
// index 5 gives 0x200000005. Two objects with the same index but different generations get
// different keys. The cast comes first so that the shift happens in 64 bits.
unsigned long long Key(const Object& o) {
    return (static_cast<unsigned long long>(o.Id().generation) << 32) | o.Id().index;
}
} // namespace

// Adds at most one path point per call, while stars, goals and ground are each noted once, by key.
// The path's detail therefore depends on how often this is called.
void PathPicture::Observe(Engine& engine) {
    Scene& scene = engine.GetScene();
    if (Object* ball = scene.FindWithTag("Player")) {
        const PlayerScript* ps = ball->GetComponent<PlayerScript>();
        // Nothing is added while the ball falls or is out of play, so two neighbouring points in
        // path can lie far apart; Draw tests their distance for that reason.
        if (ps && ps->isPlaying && !ps->isFalling) {
            path.push_back(ball->GetTransform().Position());
        }
    }
    for (Object* star : scene.FindObjectsWithTag("Body")) {
        // insert tells whether the key was new, so a star keeps the position it had when first
        // seen.
        if (seenStars.insert(Key(*star)).second) {
            stars.push_back(star->GetTransform().Position());
        }
    }
    for (Object* g : scene.FindObjectsWithTag("Goal")) {
        const Goal* goal = g->GetComponent<Goal>();
        // The order of the tests matters: a goal's key enters the set only once it is dead.
        // Inserting it while alive would make its later death look already noted.
        if (goal && !goal->alive && seenGoals.insert(Key(*g)).second) {
            goals.push_back(g->GetTransform().Position());
        }
    }
    for (Object* floor : scene.FindObjectsWithTag("World")) {
        // A floor without a box collider is not marked as seen, so a later call looks at it again.
        if (const BoxCollider* box = floor->GetComponent<BoxCollider>();
            box && seenGround.insert(Key(*floor)).second) {
            ground.push_back(box->WorldBounds());
        }
    }
}

#ifdef PULLSTAR_HAS_WINDOW
namespace {
// An RGBA image seen from above: world X runs right, world Z runs up, and the world's height is
// ignored. Positions are given in world units, but radii and widths in pixels.
class Canvas {
public:
    Canvas(int w, int h, float minX, float maxZ, float scale) : minX(minX), maxZ(maxZ), scale(scale) {
        image.width = w;
        image.height = h;
        // The buffer and both sizes must be set before Fill, since it paints through Put, which
        // checks the sizes and blends with what the buffer holds.
        image.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
        Fill({14, 16, 24, 255});
    }
    void Fill(Color32 c) {
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                Put(x, y, c);
            }
        }
    }
    // Drops pixels outside the image, so shapes may run over its edges, and blends the rest by
    // alpha. Red 255 at alpha 70 over the background's 14 gives 14 * 0.725 + 70, stored as 80.
    void Put(int x, int y, Color32 c) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
            return;
        }
        std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
        const float a = c.a / 255.0f;
        p[0] = static_cast<std::uint8_t>(p[0] * (1 - a) + c.r * a);
        p[1] = static_cast<std::uint8_t>(p[1] * (1 - a) + c.g * a);
        p[2] = static_cast<std::uint8_t>(p[2] * (1 - a) + c.b * a);
        p[3] = 255;
    }
    float X(float worldX) const { return (worldX - minX) * scale; }
    // Rows count downwards while Z grows upwards, so maxZ lands on row 0.
    float Y(float worldZ) const { return (maxZ - worldZ) * scale; }
    void Rect(const Bounds& b, Color32 c) {
        const Vector3 lo = b.Min(), hi = b.Max();
        // The flip in Y makes the high Z the first row. Both ends are included, so even a sliver
        // of ground paints a pixel.
        for (int y = static_cast<int>(Y(hi.z)); y <= static_cast<int>(Y(lo.z)); ++y) {
            for (int x = static_cast<int>(X(lo.x)); x <= static_cast<int>(X(hi.x)); ++x) {
                Put(x, y, c);
            }
        }
    }
    void Disc(const Vector3& at, float radius, Color32 c) {
        const float cx = X(at.x), cy = Y(at.z);
        for (int y = static_cast<int>(cy - radius); y <= static_cast<int>(cy + radius); ++y) {
            for (int x = static_cast<int>(cx - radius); x <= static_cast<int>(cx + radius); ++x) {
                if (std::hypot(x - cx, y - cy) <= radius) {
                    Put(x, y, c);
                }
            }
        }
    }
    void Ring(const Vector3& at, float radius, float width, Color32 c) {
        const float cx = X(at.x), cy = Y(at.z);
        for (int y = static_cast<int>(cy - radius - width); y <= static_cast<int>(cy + radius + width); ++y) {
            for (int x = static_cast<int>(cx - radius - width); x <= static_cast<int>(cx + radius + width);
                 ++x) {
                // The width counts to both sides of the radius: a width of 1 paints a band about 2
                // pixels thick.
                if (std::fabs(std::hypot(x - cx, y - cy) - radius) <= width) {
                    Put(x, y, c);
                }
            }
        }
    }
    void Line(const Vector3& a, const Vector3& b, float width, Color32 c) {
        // Discs are stamped about a pixel apart: 3 across and 4 down gives 5 steps and 6 discs.
        // The minimum of 1 avoids dividing by zero when both ends coincide.
        const float steps = std::max(1.0f, std::hypot(X(b.x) - X(a.x), Y(b.z) - Y(a.z)));
        for (int i = 0; i <= static_cast<int>(steps); ++i) {
            const float t = i / steps;
            Disc(a + (b - a) * t, width, c);
        }
    }
    Image image;

private:
    float minX, maxZ, scale;
};
} // namespace

bool PathPicture::CanDraw() {
    return true;
}

bool PathPicture::Draw(std::string& png) const {
    // Also guards the reads of path[0] below.
    if (path.empty()) {
        std::fprintf(stderr, "pullstar: no ball path to draw (the ball was never in play)\n");
        return false;
    }
    float minX = path[0].x, maxX = path[0].x, minZ = path[0].z, maxZ = path[0].z;
    for (const Vector3& p : path) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    // In world units. It also keeps each extent at 24 or more, so a path of a single point does
    // not divide by zero in the scale.
    const float margin = 12.0f;
    minX -= margin, maxX += margin, minZ -= margin, maxZ += margin;
    // The smaller ratio makes both sides fit: 100 by 50 world units gives min(14, 18) = 14, an
    // image of 1400 by 700.
    const float scale = std::min(1400.0f / (maxX - minX), 900.0f / (maxZ - minZ));
    Canvas canvas(static_cast<int>((maxX - minX) * scale), static_cast<int>((maxZ - minZ) * scale), minX,
                  maxZ, scale);
    // Later shapes cover earlier ones: ground first, then stars, the path, and the goals on top.
    for (const Bounds& b : ground) {
        canvas.Rect(b, {74, 86, 104, 255});
    }
    for (const Vector3& s : stars) {
        canvas.Ring(s, 8.0f * scale, 1.0f, {255, 200, 80, 70});
        canvas.Disc(s, 0.6f * scale, {255, 190, 60, 255});
    }
    for (std::size_t i = 1; i < path.size(); ++i) {
        // Colours the path by age, from blue at the start towards yellow at the end.
        const float t = static_cast<float>(i) / path.size();
        const Color32 c{static_cast<std::uint8_t>(90 + 165 * t), static_cast<std::uint8_t>(140 + 100 * t),
                        static_cast<std::uint8_t>(255 - 200 * t), 255};
        if (Vector3::Distance(path[i - 1], path[i]) < 5.0f) { // a teleport jumps: no line across
            canvas.Line(path[i - 1], path[i], std::max(1.0f, 0.18f * scale), c);
        }
    }
    for (const Vector3& g : goals) {
        canvas.Ring(g, 1.1f * scale, 1.6f, {60, 220, 110, 255});
    }
    png = EncodePng(canvas.image);
    return true;
}
#else
bool PathPicture::CanDraw() {
    return false;
}

bool PathPicture::Draw(std::string&) const {
    return false;
}
#endif
