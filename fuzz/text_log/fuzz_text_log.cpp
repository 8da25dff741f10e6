// libFuzzer harness: any bytes into the text-log reader. A capture it accepts
// is in time order, ends no earlier than its last write, and reads back
// after it is written out again as text-log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/text_log_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    render::Capture capture;
    std::string error;
    if (!render::read_text_log(bytes, capture, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    render::Ticks last = 0;
    for (const render::RegisterWrite& w : capture.writes) {
        if (w.time < last || w.time > capture.end)
            __builtin_trap();
        last = w.time;
    }
    const std::vector<uint8_t> again = render::write_text_log(capture);
    render::Capture reread;
    if (!render::read_text_log(again, reread, error))
        __builtin_trap();
    return 0;
}
