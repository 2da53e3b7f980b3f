// platform/backends/gl/GlTextMeshPass.h — text shown in the world (the floating score): centred
// on its object, turned to face the camera so it reads at any angle, one draw call for all.
#pragma once
#include <vector>

#include "platform/backends/gl/GlSdfBatch.h"

class FontAtlas;
class GlProgram;
class TextMesh;
struct GlView;

class GlTextMeshPass {
public:
    int Draw(const std::vector<TextMesh*>& texts, const GlView& view, const FontAtlas& font,
             const GlProgram& program, unsigned atlasTexture);

private:
    GlSdfBatch batch;
};
