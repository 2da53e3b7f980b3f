// platform/backends/gl/GlFrameTarget.h — the offscreen frame the renderer draws into: colour and
// depth, optionally multisampled, resolved into a texture that the window shows and that
// screenshots and tests read back. Drawing offscreen keeps read-back exact on hidden windows.
#pragma once
#include "platform/backends/gl/Image.h"

struct PixelRect;

class GlFrameTarget {
public:
    GlFrameTarget() = default;
    ~GlFrameTarget();
    GlFrameTarget(const GlFrameTarget&) = delete;
    GlFrameTarget& operator=(const GlFrameTarget&) = delete;

    // (Re)creates the buffers when the size or the sample count changes.
    void Ensure(int width, int height, int samples);
    void BindForDrawing() const;
    // Multisampled pixels into the readable texture (a no-op without multisampling).
    void Resolve() const;
    // The resolved frame scaled into a rectangle of the window (top-left origin), bars black.
    void Present(int drawableWidth, int drawableHeight, const PixelRect& area) const;
    Image Read() const;

    int Width() const { return width; }
    int Height() const { return height; }

private:
    void Release();

    int width = 0;
    int height = 0;
    int samples = 0;
    int maxSamples = -1;          // the context's limit, asked once
    unsigned drawFramebuffer = 0; // multisampled, or the resolved one itself
    unsigned colorBuffer = 0;
    unsigned depthBuffer = 0;
    unsigned resolvedFramebuffer = 0;
    unsigned resolvedTexture = 0;
};
