// Writing an assembled image: as raw bytes, or as the C++ source that the
// driver embeds. Files are written whole or not at all (a temporary file
// renamed into place).
#pragma once

#include <optional>
#include <string>

#include "tools/asm/assembler.h"

namespace sdasm {

// The C++ definition of `builtin_bank_image` and `builtin_bank_size`.
std::string image_as_cpp(const Image& image, const std::string& source_name);

// The C++ definition of `builtin_timbres` (driver/music/builtin_timbres.h):
// the image's `timbre` register sets by name, for the host tools.
std::string timbres_as_cpp(const Image& image, const std::string& source_name);

// Writes the image to `path` as raw bytes, as C++ source (named after
// `source_name`) or its timbres as C++ source; false with `message` set
// when that fails.
enum class ImageForm { raw, cpp, timbres };
bool write_image(const Image& image, ImageForm form, const std::string& path, const std::string& source_name,
                 std::string& message);

// Assembles `source`, printing every error to stderr; the image when there were none.
std::optional<Image> assemble_reporting(const std::string& source, const AssembleOptions& options);

}  // namespace sdasm
