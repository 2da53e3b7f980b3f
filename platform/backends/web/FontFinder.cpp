// platform/backends/web/FontFinder.cpp — FontFinder in the browser, which has no fontconfig: the
// one font the page carries (DejaVu Sans, in the page's files), and no fallbacks.
#include "platform/backends/gl/FontFinder.h"

std::optional<FontAtlas::Source> FontFinder::Default() {
    return FontAtlas::Source{"/fonts/DejaVuSans.ttf", 0};
}

std::optional<FontAtlas::Source> FontFinder::Covering(char32_t) {
    return std::nullopt;
}
