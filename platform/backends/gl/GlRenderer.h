// platform/backends/gl/GlRenderer.h — the drawing backend: the frame the render system hands
// over (meshes that passed culling), the scene's trails, particles and 3D text, then the UI and
// the overlays on top. It draws offscreen; the window shows the result, screenshots and tests
// read it back.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/gl/Image.h"
#include "platform/render/RenderSystem.h"

class FontAtlas;
struct PixelRect;

class GlRenderer final : public RenderBackend {
public:
    struct Options {
        int width = 1280; // the frame, in pixels
        int height = 720;
        int samples = 4; // multisampling of the frame; 0 for none
        // The font of every text; empty for the one fontconfig finds (DejaVu Sans where it is).
        std::string fontPath;
        // Characters the font lacks come from other fonts fontconfig has; off, they are boxes.
        bool fallbackFonts = true;
    };

    // Needs a current context (desktop OpenGL 3.3 core or OpenGL ES 3.0). Throws GlError when a
    // shader does not build. A font that cannot be used is one line on stderr and the next one
    // is taken (the one fontconfig finds); with no font at all, text is drawn as boxes.
    explicit GlRenderer(const Options& options);
    ~GlRenderer() override;

    void Draw(Engine& engine, const Camera* camera, const std::vector<MeshRenderer*>& visible,
              RenderStats& stats) override;

    // the frame
    void SetFrameSize(int width, int height);
    // While off, frames are culled and counted but not drawn (a capture run that waits for its frame).
    void SetDrawing(bool on) { drawing = on; }
    int FrameWidth() const;
    int FrameHeight() const;
    // Shows the last frame in the window's game area (letterboxed), for the swap that follows.
    void Present(int drawableWidth, int drawableHeight, const PixelRect& area) const;
    Image ReadFrame() const;
    // Waits until the GPU has finished every frame so far (for timing).
    void Finish() const;

    bool IsEs() const { return es; }
    // the font the text is drawn with (tests look at what was found)
    const FontAtlas& Font() const;

private:
    void UploadAtlas();

    struct Passes;
    std::unique_ptr<Passes> passes;
    Options options;
    bool es = false;
    bool drawing = true;
    long long frame = 0;
};
