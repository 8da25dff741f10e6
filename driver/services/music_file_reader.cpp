#include "driver/services/music_file_reader.h"

#include "platform/platform.h"

namespace {
constexpr uint32_t kLargestFile = 0xFFFF;
constexpr uint16_t kParagraphShift = 4;

// With the file open: size it, allocate the block and read the file in.
bool read_open_file(uint16_t handle, FileBuffer& file, ConversionStatus& failure)
{
    uint32_t end = 0;
    failure = ConversionStatus::no_file;
    if (!platform::dos_seek(handle, platform::kSeekFromEnd, 0, end))
        return false;
    failure = ConversionStatus::file_too_large;
    if (end > kLargestFile)
        return false;
    const auto size = static_cast<uint16_t>(end);
    uint16_t segment = 0;
    failure = ConversionStatus::no_memory;
    if (!platform::dos_allocate(static_cast<uint16_t>((size >> kParagraphShift) + 1), segment))
        return false;
    uint32_t start = 0;
    uint16_t done = 0;
    const platform::FarPtr block = {0, segment};
    if (!platform::dos_seek(handle, platform::kSeekFromStart, 0, start) || !platform::dos_read(handle, block, size, done) ||
        done != size) {
        platform::dos_release(segment);
        failure = ConversionStatus::no_file;
        return false;
    }
    file = {block, size};
    return true;
}
}  // namespace

bool read_music_file(const char* path, FileBuffer& file, ConversionStatus& failure)
{
    uint16_t handle = 0;
    failure = ConversionStatus::no_file;
    if (!platform::dos_open(path, platform::kOpenReadOnly, handle))
        return false;
    const bool read = read_open_file(handle, file, failure);
    // The bytes are in the block once the read is complete; a failing close
    // changes nothing about them.
    platform::dos_close(handle);
    return read;
}

void release_music_file(const FileBuffer& file) { platform::dos_release(file.start.segment); }
