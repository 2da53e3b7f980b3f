// platform/backends/gl/GlFrameTarget.cpp
#include "platform/backends/gl/GlFrameTarget.h"

#include "platform/backends/gl/GlApi.h"

#include <algorithm>
#include <cstring>

#include "platform/backends/gl/GlProgram.h"
#include "platform/backends/sdl/ScreenFit.h"

// Owns an offscreen framebuffer and carries its picture to the window or into memory. A frame runs
// through Ensure, BindForDrawing, the drawing itself and Resolve, after which Present and Read
// both take their pixels from the resolved texture. Without multisampling the drawing and resolved
// framebuffers are one object, and Release and Resolve have to allow for that. The GL context must
// be current for all of this, destruction included.
GlFrameTarget::~GlFrameTarget() {
    Release();
}

// Zeroing the names and the size at the end makes a second call harmless and forces the next
// Ensure to build anew. The shared framebuffer is deleted once, through resolvedFramebuffer.
void GlFrameTarget::Release() {
    if (resolvedTexture) {
        glDeleteTextures(1, &resolvedTexture);
    }
    if (colorBuffer) {
        glDeleteRenderbuffers(1, &colorBuffer);
    }
    if (depthBuffer) {
        glDeleteRenderbuffers(1, &depthBuffer);
    }
    if (drawFramebuffer && drawFramebuffer != resolvedFramebuffer) {
        glDeleteFramebuffers(1, &drawFramebuffer);
    }
    if (resolvedFramebuffer) {
        glDeleteFramebuffers(1, &resolvedFramebuffer);
    }
    resolvedTexture = colorBuffer = depthBuffer = drawFramebuffer = resolvedFramebuffer = 0;
    width = height = 0;
}

void GlFrameTarget::Ensure(int w, int h, int s) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    // The limit is asked here and not in the constructor, because the query needs a current
    // context.
    if (maxSamples < 0) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        maxSamples = most;
    }
    // Clamping comes before the comparison: with a limit of 8, a request for 16 is stored as 8 and
    // matches again next time, instead of rebuilding the buffers at each call.
    s = std::clamp(s, 0, maxSamples);
    if (w == width && h == height && s == samples && resolvedFramebuffer) {
        return;
    }
    Release();
    width = w;
    height = h;
    samples = s;

    glGenTextures(1, &resolvedTexture);
    glBindTexture(GL_TEXTURE_2D, resolvedTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and this texture has only level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &resolvedFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, resolvedFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolvedTexture, 0);

    if (samples > 0) {
        glGenFramebuffers(1, &drawFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
        glGenRenderbuffers(1, &colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    } else {
        // The resolved framebuffer is still bound from above, so the depth buffer below attaches
        // to the right one in either case.
        drawFramebuffer = resolvedFramebuffer;
    }
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    // With 0 samples this call allocates ordinary single-sampled storage, so depth needs no
    // separate branch.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        throw GlError("the offscreen frame of " + std::to_string(width) + "x" + std::to_string(height) +
                      " cannot be made");
    }
}

void GlFrameTarget::BindForDrawing() const {
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    glViewport(0, 0, width, height);
}

void GlFrameTarget::Resolve() const {
    if (drawFramebuffer == resolvedFramebuffer) {
        return;
    }
    // Only colour is copied; depth stays behind in the drawing framebuffer. The rectangles are the
    // same size because a multisampled blit cannot scale, which is why Present scales from the
    // resolved texture in a second step.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolvedFramebuffer);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void GlFrameTarget::Present(int drawableWidth, int drawableHeight, const PixelRect& area) const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableWidth, drawableHeight);
    // The scissor test would clip both the clear and the blit. It stays off afterwards.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolvedFramebuffer);
    // GL counts rows from the bottom
    const int bottom = drawableHeight - (area.y + area.h);
    glBlitFramebuffer(0, 0, width, height, area.x, bottom, area.x + area.w, bottom + area.h,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

Image GlFrameTarget::Read() const {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolvedFramebuffer);
    // Rows must arrive without padding to match the buffer's size: at width 3 a row is 12 bytes,
    // which an alignment of 8 would stretch to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL hands rows bottom first; images are top first
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> swap(row);
    // Swaps rows in pairs from the outside in; with height 5 these are 0 and 4, then 1 and 3,
    // while row 2 stays in place.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* top = image.rgba.data() + y * row;
        std::uint8_t* bottom = image.rgba.data() + (height - 1 - y) * row;
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
    // the frame is opaque, whatever blending left in the alpha channel
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        image.rgba[i] = 255;
    }
    return image;
}
