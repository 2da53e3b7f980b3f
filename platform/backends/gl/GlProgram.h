// platform/backends/gl/GlProgram.h — a compiled and linked shader program of the current context.
#pragma once
#include <map>
#include <stdexcept>
#include <string>

struct GlShaderSource;

// A shader that does not compile or link: the message names it and quotes the driver's log.
class GlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GlProgram {
public:
    // Needs a current context; `es` picks the OpenGL ES version line. Throws GlError.
    GlProgram(const GlShaderSource& source, bool es);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void Use() const;
    // The location of a uniform (-1 when the program has none of that name).
    int Uniform(const std::string& name) const;
    unsigned Id() const { return program; }

private:
    unsigned program = 0;
    mutable std::map<std::string, int> uniforms;
};
