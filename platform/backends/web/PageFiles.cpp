// platform/backends/web/PageFiles.cpp
#include "platform/backends/web/PageFiles.h"

#include <emscripten/emscripten.h>

// Any number of Changed() calls before a Flush() collapse into one call of the page script's
// persistData.
void PageFiles::Flush() {
    if (dirty) {
        dirty = false;
        FlushNow();
    }
}

void PageFiles::FlushNow() {
    EM_ASM({
        if (Module.persistData) {
            Module.persistData();
        }
    });
}
