// Where the host tools take an image from: a file of raw bytes for a given
// base position, or the built-in bank the build compiled in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sdasm {

struct LoadedImage {
    std::vector<uint8_t> bytes;
    uint16_t base = 0;
    std::string name;
};

// Reads `path` as an image whose first byte lies at `base`; false with
// `message` set when it cannot be read, is empty, or reaches past 0xFFFF.
bool load_image_file(const std::string& path, uint16_t base, LoadedImage& image, std::string& message);

// Reads `path` as load_image_file does; with an empty path, takes the
// `fallback` bytes at `fallback_base` instead (the built-in bank).
bool load_image_or(const std::string& path, uint16_t base, const uint8_t* fallback, size_t fallback_size,
                   uint16_t fallback_base, LoadedImage& image, std::string& message);

}  // namespace sdasm
