// The driver's load image on the host. driver_statics.ld gathers every
// writable static of the driver's libraries between two symbols; before
// main runs (all of them are constant-initialised, so they hold their load
// values then) a copy is taken, and restore_load_image copies it back.
// Nothing lists the modules, so none can be left out.
//
// The copies go byte by byte outside the address sanitizer: the section
// holds the redzones it puts between globals.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

extern "C" {
extern uint8_t __sounddrv_statics_start[];
extern uint8_t __sounddrv_statics_end[];
}

namespace {

#if defined(__clang__) || defined(__GNUC__)
#define SD_NO_ADDRESS_CHECK __attribute__((no_sanitize("address")))
#else
#define SD_NO_ADDRESS_CHECK
#endif

SD_NO_ADDRESS_CHECK void copy_bytes(volatile uint8_t* to, const volatile uint8_t* from, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        to[i] = from[i];
}

size_t image_size() { return static_cast<size_t>(__sounddrv_statics_end - __sounddrv_statics_start); }

std::vector<uint8_t> take_load_image()
{
    std::vector<uint8_t> image(image_size());
    copy_bytes(image.data(), __sounddrv_statics_start, image.size());
    return image;
}

const std::vector<uint8_t>& load_image()
{
    static const std::vector<uint8_t> image = take_load_image();
    return image;
}

// Taken during static initialisation, before any driver code can run.
[[maybe_unused]] const bool taken = (load_image(), true);

}  // namespace

namespace platform {

void restore_load_image() { copy_bytes(__sounddrv_statics_start, load_image().data(), load_image().size()); }

}  // namespace platform
