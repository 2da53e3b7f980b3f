// platform/backends/gl/GlRenderer.cpp
#include "platform/backends/gl/GlRenderer.h"

#include <epoxy/gl.h>

#include "platform/backends/gl/FontAtlas.h"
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
constexpr Color kNoCameraBackground{0.06f, 0.07f, 0.09f, 1.0f};

template <class T> std::vector<T*> ActiveComponents(const Scene& scene) {
    std::vector<T*> found;
    for (const auto& root : scene.Roots()) {
        root->GetComponentsInChildren(found, false);
    }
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
};

std::string GlRenderer::DefaultFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

GlRenderer::GlRenderer(const Options& o) : options(o), es(!epoxy_is_desktop_gl()) {
    passes = std::make_unique<Passes>(es);
    std::string error;
    passes->font = FontAtlas::Load(options.fontPath, error);
    if (!passes->font) {
        EngineMessage(error + "; text is not drawn");
    } else {
        const FontAtlas& font = *passes->font;
        glGenTextures(1, &passes->atlasTexture);
        glBindTexture(GL_TEXTURE_2D, passes->atlasTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED,
                     GL_UNSIGNED_BYTE, font.Pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    passes->target.Ensure(options.width, options.height, options.samples);
}

GlRenderer::~GlRenderer() {
    if (passes && passes->atlasTexture) {
        glDeleteTextures(1, &passes->atlasTexture);
    }
}

bool GlRenderer::HasFont() const {
    return passes->font != nullptr;
}

void GlRenderer::SetFrameSize(int width, int height) {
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
    ++frame;
    stats.drawCalls = 0;
    if (!drawing) {
        return;
    }
    Passes& p = *passes;
    p.target.Ensure(options.width, options.height, options.samples);
    p.target.BindForDrawing();
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const Color background = camera ? camera->backgroundColor : kNoCameraBackground;
    glClearColor(background.r, background.g, background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    int drawCalls = 0;
    if (camera) {
        const Transform& t = camera->GetTransform();
        GlView view;
        view.viewProjection = camera->ProjectionMatrix() * camera->WorldToCameraMatrix();
        view.cameraPosition = t.Position();
        view.cameraRight = t.Right();
        view.cameraUp = t.Up();
        view.now = engine.GetTime().Seconds();
        view.frame = frame;
        const Scene& scene = engine.GetScene();
        drawCalls += p.meshes.Draw(visible, view);
        drawCalls += p.trails.Draw(ActiveComponents<TrailRenderer>(scene), view);
        drawCalls += p.particles.Draw(ActiveComponents<ParticleSystem>(scene), view);
        if (p.font) {
            drawCalls +=
                p.texts.Draw(ActiveComponents<TextMesh>(scene), view, *p.font, p.sdf, p.atlasTexture);
        }
    }

    glDisable(GL_DEPTH_TEST);
    p.ui.Build(engine, p.font.get());
    const Matrix4 screen = Matrix4::Ortho(0.0f, float(kScreenWidth), float(kScreenHeight), 0.0f, -1.0f, 1.0f);
    drawCalls += p.ui.Batch().Draw(p.sdf, screen, p.atlasTexture, p.font ? p.font->SdfEdge() : 0.5f);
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
