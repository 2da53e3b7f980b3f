// platform/backends/gl/GlProgram.cpp
#include "platform/backends/gl/GlProgram.h"

#include "platform/backends/gl/GlApi.h"

#include <algorithm>
#include <vector>

#include "platform/backends/gl/GlShaders.h"

namespace {
// Compiles a vertex and a fragment shader, links them into a program and hands out its uniform
// locations by name. The constructor compiles the stages in turn and then links; a failure in
// either step frees what was made so far and throws a GlError carrying the driver's log. Locations
// are asked of the driver once and then served from a map.
std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed character, so a log of length 0 still reads as an empty string.
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return text.data();
}

GLuint Compile(GLenum stage, const std::string& body, bool es, const std::string& label) {
    const std::string code = GlslForContext(body, es);
    const char* text = code.c_str();
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log has to be read before the shader that holds it is deleted.
        const std::string log = ShaderLog(shader);
        glDeleteShader(shader);
        throw GlError(label + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader (" +
                      (es ? "GLSL ES 3.00" : "GLSL 3.30") + "): " + log);
    }
    return shader;
}
} // namespace

GlProgram::GlProgram(const GlShaderSource& source, bool es) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, source.vertex, es, source.name);
    GLuint fragment = 0;
    try {
        fragment = Compile(GL_FRAGMENT_SHADER, source.fragment, es, source.name);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Shaders that are still attached are only marked for deletion; they go away together with the
    // program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)));
        glGetProgramInfoLog(program, length, nullptr, text.data());
        glDeleteProgram(program);
        program = 0;
        throw GlError(source.name + " program does not link: " + text.data());
    }
}

GlProgram::~GlProgram() {
    if (program) {
        glDeleteProgram(program);
    }
}

void GlProgram::Use() const {
    glUseProgram(program);
}

int GlProgram::Uniform(const std::string& name) const {
    if (const auto it = uniforms.find(name); it != uniforms.end()) {
        return it->second;
    }
    const int location = glGetUniformLocation(program, name.c_str());
    // A missing name is cached as -1 too, and glUniform calls ignore that location. Locations are
    // fixed once the program is linked, so the cache cannot go stale.
    uniforms[name] = location;
    return location;
}
