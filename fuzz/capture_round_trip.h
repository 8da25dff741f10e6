// What the capture readers' harnesses check: any bytes into a reader; a
// capture it accepts is in time order, ends no earlier than its last
// write, and reads back after it is written out again in the same format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/capture.h"

namespace fuzz {

using CaptureReader = bool (*)(const std::vector<uint8_t>&, render::Capture&, std::string&);
using CaptureWriter = std::vector<uint8_t> (*)(const render::Capture&);

inline int check_capture_round_trip(const uint8_t* data, size_t size, CaptureReader read, CaptureWriter write)
{
    const std::vector<uint8_t> bytes(data, data + size);
    render::Capture capture;
    std::string error;
    if (!read(bytes, capture, error)) {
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
    render::Capture reread;
    if (!read(write(capture), reread, error))
        __builtin_trap();
    return 0;
}

}  // namespace fuzz
