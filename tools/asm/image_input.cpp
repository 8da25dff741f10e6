#include "tools/asm/image_input.h"
#include "tools/common/file_io.h"

#include <fstream>
#include <iterator>

namespace sdasm {

bool load_image_file(const std::string& path, uint16_t base, LoadedImage& image, std::string& message)
{
    if (!tools::read_whole_file(path, image.bytes, message))
        return false;
    image.base = base;
    image.name = path;
    if (image.bytes.empty()) {
        message = "'" + path + "' is empty";
        return false;
    }
    if (base + image.bytes.size() > 0x10000) {
        message = "'" + path + "' (" + std::to_string(image.bytes.size()) + " bytes) does not fit the data space from " +
                  "position " + std::to_string(base);
        return false;
    }
    return true;
}

bool load_image_or(const std::string& path, uint16_t base, const uint8_t* fallback, size_t fallback_size,
                   uint16_t fallback_base, LoadedImage& image, std::string& message)
{
    if (!path.empty())
        return load_image_file(path, base, image, message);
    image.bytes.assign(fallback, fallback + fallback_size);
    image.base = fallback_base;
    image.name = "the built-in bank";
    return true;
}

}  // namespace sdasm
