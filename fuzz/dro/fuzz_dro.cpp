// libFuzzer harness: any bytes into the DRO reader. A capture it accepts
// is in time order, ends no earlier than its last write, and reads back
// after it is written out again as DRO.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/dro_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    render::Capture capture;
    std::string error;
    if (!render::read_dro(bytes, capture, error)) {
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
    const std::vector<uint8_t> again = render::write_dro(capture);
    render::Capture reread;
    if (!render::read_dro(again, reread, error))
        __builtin_trap();
    return 0;
}
