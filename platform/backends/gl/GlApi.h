// platform/backends/gl/GlApi.h — the OpenGL functions: through libepoxy on the desktop, which
// picks desktop GL or GLES at run time; straight from WebGL 2 (OpenGL ES 3.0) in the browser.
#pragma once
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
inline bool GlIsDesktop() {
    return false;
}
#else
#include <epoxy/gl.h>
inline bool GlIsDesktop() {
    return epoxy_is_desktop_gl();
}
#endif
