// platform/backends/gl/GlRenderer.cpp
#include "platform/backends/gl/GlRenderer.h"

#include "platform/backends/gl/GlApi.h"

#include "platform/backends/gl/FontAtlas.h"
#include "platform/backends/gl/FontFinder.h"
#include "platform/backends/gl/GlFrameTarget.h"
#include "platform/backends/gl/GlMeshPass.h"
#include "platform/backends/gl/GlParticlePass.h"
#include "platform/backends/gl/GlProgram.h"
#include "platform/backends/gl/GlShaders.h"
#include "platform/backends/gl/GlTextMeshPass.h"
#include "platform/backends/gl/GlTrailPass.h"
#include "platform/backends/gl/GlUiPass.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TextMesh.h"
#include "platform/render/TrailRenderer.h"

namespace {
// Draws a frame into an offscreen target: meshes, trails, particles and world text when there is a
// camera, then the UI on top, and last the resolve that ends the frame. Present and ReadFrame work
// on that target afterwards. World text and UI share one font, one shader program and one atlas
// texture, so new glyphs must be prepared and uploaded before the text that uses them is drawn.
// The context has to be current from construction to destruction.
constexpr Color kNoCameraBackground{0.06f, 0.07f, 0.09f, 1.0f};

template <class T> std::vector<T*> ActiveComponents(const Scene& scene) {
    std::vector<T*> found;
    for (const auto& root : scene.Roots()) {
        root->GetComponentsInChildren(found, false);
    }
    // Components that are switched off themselves are dropped here, after the walk through the
    // hierarchy.
    std::erase_if(found, [](const T* c) { return !c->IsEnabled(); });
    return found;
}
} // namespace

struct GlRenderer::Passes {
    explicit Passes(bool es) : meshes(es), trails(es), particles(es), sdf(SdfShader(), es) {}
    GlFrameTarget target;
    GlMeshPass meshes;
    GlTrailPass trails;
    GlParticlePass particles;
    GlProgram sdf;
    GlTextMeshPass texts;
    GlUiPass ui;
    std::unique_ptr<FontAtlas> font;
    unsigned atlasTexture = 0;
    // Starts at -1 so that the first upload goes through for a font whose revision is anything
    // else.
    int uploadedRevision = -1;
};

namespace {
// The asked-for font, else the one fontconfig finds, else boxes: text never goes blank. Whatever
// could not be used is said in one line.
std::unique_ptr<FontAtlas> OpenFont(const GlRenderer::Options& options) {
    const FontAtlas::Fallbacks fallbacks =
        options.fallbackFonts ? FontFinder::Covering : FontAtlas::Fallbacks();
    // Stays empty when no path was asked for, so using the default font then prints nothing.
    std::string problem;
    if (!options.fontPath.empty()) {
        if (auto font = FontAtlas::Load({options.fontPath, 0}, problem, fallbacks)) {
            return font;
        }
    }
    const std::optional<FontAtlas::Source> found = FontFinder::Default();
    std::string error;
    if (found) {
        if (auto font = FontAtlas::Load(*found, error, fallbacks)) {
            if (!problem.empty()) {
                EngineMessage(problem + "; drawing text with " + found->path);
            }
            return font;
        }
    } else {
        error = "fontconfig finds no font";
    }
    // With no path given and nothing found, the line reads "fontconfig finds no font; text is
    // drawn as boxes".
    EngineMessage((problem.empty() ? "" : problem + "; ") + error + "; text is drawn as boxes");
    return FontAtlas::BoxesOnly();
}
} // namespace

GlRenderer::GlRenderer(const Options& o) : options(o), es(!GlIsDesktop()) {
    // Made in the body because `passes` is declared before `es`: in the initialiser list it would
    // be built first and read `es` before it is set.
    passes = std::make_unique<Passes>(es);
    passes->font = OpenFont(options);
    glGenTextures(1, &passes->atlasTexture);
    glBindTexture(GL_TEXTURE_2D, passes->atlasTexture);
    // The texture has no mipmaps, and the default minifying filter expects them; without this line
    // it would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    UploadAtlas();
    passes->target.Ensure(options.width, options.height, options.samples);
}

GlRenderer::~GlRenderer() {
    if (passes && passes->atlasTexture) {
        glDeleteTextures(1, &passes->atlasTexture);
    }
}

const FontAtlas& GlRenderer::Font() const {
    return *passes->font;
}

// The atlas again, after a text brought glyphs it did not hold.
void GlRenderer::UploadAtlas() {
    const FontAtlas& font = *passes->font;
    // This makes the call cheap enough to repeat before each text drawing of a frame.
    if (font.Revision() == passes->uploadedRevision) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, passes->atlasTexture);
    // The atlas has one byte per texel and unpadded rows. Under the default alignment of 4, a row
    // of 510 texels would be read as 512 bytes and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.Pixels().data());
    passes->uploadedRevision = font.Revision();
}

void GlRenderer::SetFrameSize(int width, int height) {
    // Only noted here. The target takes the new size at the next Draw that really draws, and until
    // then FrameWidth and FrameHeight report the old one.
    options.width = width;
    options.height = height;
}

int GlRenderer::FrameWidth() const {
    return passes->target.Width();
}

int GlRenderer::FrameHeight() const {
    return passes->target.Height();
}

void GlRenderer::Draw(Engine& engine, const Camera* camera, const std::vector<MeshRenderer*>& visible,
                      RenderStats& stats) {
    // Counted even while drawing is off, so the frame numbers the mesh cache sees can jump.
    ++frame;
    stats.drawCalls = 0;
    if (!drawing) {
        return;
    }
    Passes& p = *passes;
    p.target.Ensure(options.width, options.height, options.samples);
    p.target.BindForDrawing();
    // glClear obeys both the scissor test and the depth mask, so a leftover of either would leave
    // part of the old frame in place.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const Color background = camera ? camera->backgroundColor : kNoCameraBackground;
    // Alpha is fixed at 1, whatever the camera's background colour holds.
    glClearColor(background.r, background.g, background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    int drawCalls = 0;
    if (camera) {
        const Transform& t = camera->GetTransform();
        GlView view;
        // The camera matrix applies first, then the projection; the order of the factors matters.
        view.viewProjection = camera->ProjectionMatrix() * camera->WorldToCameraMatrix();
        view.cameraPosition = t.Position();
        view.cameraRight = t.Right();
        view.cameraUp = t.Up();
        view.nowTicks = engine.GetTime().GameTicks();
        view.frame = frame;
        const Scene& scene = engine.GetScene();
        // Meshes go first because the opaque ones write the depth that the particles are tested
        // against.
        drawCalls += p.meshes.Draw(visible, view);
        drawCalls += p.trails.Draw(ActiveComponents<TrailRenderer>(scene), view);
        drawCalls += p.particles.Draw(ActiveComponents<ParticleSystem>(scene), view);
        const std::vector<TextMesh*> texts = ActiveComponents<TextMesh>(scene);
        // All texts are prepared before the upload, so one upload covers them and the atlas does
        // not change while they are drawn.
        for (const TextMesh* text : texts) {
            p.font->Prepare(text->text);
        }
        UploadAtlas();
        drawCalls += p.texts.Draw(texts, view, *p.font, p.sdf, p.atlasTexture);
    }

    // The UI is painted in order over whatever is there, and also when there is no camera.
    glDisable(GL_DEPTH_TEST);
    p.ui.Build(engine, *p.font);
    UploadAtlas();
    // Bottom and top are swapped so that y runs down from the top left corner. The units are the
    // fixed screen size, not pixels, so the UI scales with the frame.
    const Matrix4 screen = Matrix4::Ortho(0.0f, float(kScreenWidth), float(kScreenHeight), 0.0f, -1.0f, 1.0f);
    drawCalls += p.ui.Batch().Draw(p.sdf, screen, p.atlasTexture, p.font->SdfEdge());
    glEnable(GL_DEPTH_TEST);

    p.target.Resolve();
    stats.drawCalls = drawCalls;
}

void GlRenderer::Present(int drawableWidth, int drawableHeight, const PixelRect& area) const {
    passes->target.Present(drawableWidth, drawableHeight, area);
}

Image GlRenderer::ReadFrame() const {
    return passes->target.Read();
}

void GlRenderer::Finish() const {
    glFinish();
}
