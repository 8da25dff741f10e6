// libFuzzer harness: any text into the music-description parser (sdtool
// mkmusic's input). A bad text gets a "line N: ..." message; a good one is
// laid out as a music file, which either fits or is refused with a message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music_file_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    music_desc::MusicFileDesc desc;
    std::string error;
    if (!music_desc::parse_description(text, desc, error)) {
        if (error.rfind("line ", 0) != 0)
            __builtin_trap();
        return 0;
    }
    std::vector<uint8_t> file;
    if (!music_desc::build_music_file(desc, file, error) && error.empty())
        __builtin_trap();
    return 0;
}
