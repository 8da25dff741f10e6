// The driver's load image in the browser. WebAssembly links without a
// linker script, so the driver's statics cannot be gathered to be copied
// back; instead the page runs each render in a fresh module instance,
// where they hold their load values. A second start of the resident part
// in one instance would find them used, and stops the module.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

void restore_load_image()
{
    static bool used = false;
    if (used) {
        std::fprintf(stderr, "the driver starts once per module instance in the browser\n");
        std::abort();
    }
    used = true;
}

}  // namespace platform
