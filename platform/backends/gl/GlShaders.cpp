// platform/backends/gl/GlShaders.cpp
#include "platform/backends/gl/GlShaders.h"

// Holds the GLSL text of the renderer's four programs and puts the right version line in front of
// a body. Each accessor builds its source once, in a function-local static, and hands out a
// reference that stays valid until the program exits. The bodies cannot compile as stored: GLSL
// wants #version ahead of any other code, so every body has to go through GlslForContext first.
// The ES prefix also sets a default float precision, which ES fragment shaders lack. Attribute
// locations are fixed in the text, so the vertex layouts set up in C++ have to use the same
// numbers.
std::string GlslForContext(const std::string& body, bool es) {
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" + body
              : "#version 330 core\n" + body;
}

// Locations 3 to 6 carry the model matrix as four columns. The cofactor normal is not unit length,
// so the fragment stage normalises it. With a scale of (1, 0, 1) only cross(c, a) survives: a
// normal along y is kept, while one along x becomes zero and falls back to the direction of the
// camera, which avoids a division by zero. Shading 2 multiplies alpha into the colour itself and
// writes 1 as alpha.
const GlShaderSource& MeshShader() {
    static const GlShaderSource source{"mesh", R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aEmission;
uniform mat4 uViewProjection;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
out vec3 vEmission;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // The cofactor matrix carries normals like the inverse transpose but never divides, so a
    // flattened object (a scale of 0 on one axis) keeps usable normals.
    vec3 a = model[0].xyz;
    vec3 b = model[1].xyz;
    vec3 c = model[2].xyz;
    vNormal = mat3(cross(b, c), cross(c, a), cross(a, b)) * aNormal;
    vWorldPosition = world.xyz;
    vColor = aColor;
    vEmission = aEmission.rgb;
    gl_Position = uViewProjection * world;
}
)",
                                       R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec3 vEmission;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform int uShading; // 0 lit, 1 unlit, 2 additive
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 base = vColor.rgb;
    if (uShading == 1) {
        fragColor = vec4(base + vEmission, vColor.a);
        return;
    }
    if (uShading == 2) {
        fragColor = vec4((base + vEmission) * vColor.a, 1.0);
        return;
    }
    vec3 toCamera = normalize(uCameraPosition - vWorldPosition);
    float normalLength = length(vNormal);
    vec3 n = normalLength > 1e-6 ? vNormal / normalLength : toCamera;
    // open shapes (discs, rings) are lit from whichever side the camera sees
    if (dot(n, toCamera) < 0.0) {
        n = -n;
    }
    float diffuse = max(dot(n, uLightDirection), 0.0);
    vec3 ambient = mix(vec3(0.28, 0.29, 0.34), vec3(0.52, 0.54, 0.60), n.y * 0.5 + 0.5);
    float rim = pow(1.0 - max(dot(n, toCamera), 0.0), 3.0) * 0.3;
    vec3 lit = base * (ambient + 0.62 * diffuse + rim) + vEmission;
    fragColor = vec4(lit, vColor.a);
}
)"};
    return source;
}

// There is no model matrix because GlTrailPass::Build already writes world positions. Locations 0
// and 1 match its seven floats per vertex, three of position and four of colour.
const GlShaderSource& TrailShader() {
    static const GlShaderSource source{"trail", R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)",
                                       R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)"};
    return source;
}

// The corner offset runs along the camera's right and up vectors, so the quad faces the viewer
// without a rotation per particle. The glow falls to zero 0.5 from the centre: at 0.25, fromCentre
// is 0.5, glow is 0.5 and alpha is scaled by 0.25.
const GlShaderSource& ParticleShader() {
    static const GlShaderSource source{"particle", R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 world = aCentreSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * aCentreSize.w;
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)",
                                       R"(
in vec2 vCorner;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    float fromCentre = length(vCorner) * 2.0;
    float glow = clamp(1.0 - fromCentre, 0.0, 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * glow * glow);
}
)"};
    return source;
}

// aLocal has two meanings: an offset from the centre for rectangles, an atlas coordinate for
// glyphs. For a 50 by 20 half size with radius 8, the point (50, 0) gives q = (8, -12) and a
// distance of 0, so coverage is 0.5 right on the edge. The radius is capped at the smaller half
// size, so too large a value gives round ends. Dividing by fwidth keeps the soft edge about one
// pixel wide at any scale.
const GlShaderSource& SdfShader() {
    static const GlShaderSource source{"sdf", R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
uniform mat4 uProjection;
out vec2 vLocal;
out vec4 vColor;
out vec4 vShape;
void main() {
    vLocal = aLocal;
    vColor = aColor;
    vShape = aShape;
    gl_Position = uProjection * vec4(aPosition, 1.0);
}
)",
                                       R"(
in vec2 vLocal;
in vec4 vColor;
in vec4 vShape; // kind (0 rounded rectangle, 1 glyph), half width, half height, corner radius
uniform sampler2D uAtlas;
uniform float uEdge;
layout(location = 0) out vec4 fragColor;
void main() {
    // Both shapes are worked out unconditionally: derivatives are only defined outside branches.
    vec2 halfSize = vShape.yz;
    float radius = min(vShape.w, min(halfSize.x, halfSize.y));
    vec2 q = abs(vLocal) - halfSize + radius;
    float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float pixel = max(fwidth(outside), 1e-4);
    float rectangle = clamp(0.5 - outside / pixel, 0.0, 1.0);

    float field = texture(uAtlas, vLocal).r;
    float spread = max(fwidth(field) * 0.7, 1e-4);
    float glyph = smoothstep(uEdge - spread, uEdge + spread, field);

    float coverage = vShape.x < 0.5 ? rectangle : glyph;
    fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)"};
    return source;
}

// Returns copies in a list kept by hand, so a new accessor has to be added here too.
std::vector<GlShaderSource> AllShaders() {
    return {MeshShader(), TrailShader(), ParticleShader(), SdfShader()};
}
