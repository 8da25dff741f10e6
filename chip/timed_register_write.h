// One data write to the OPL2 chip and the moment it happened: the record
// type of every timed register stream (the simulated PC's bus, render
// captures, DRO, VGM and text logs).
#pragma once

#include <cstdint>

namespace opl2 {

struct TimedRegisterWrite {
    uint64_t time;  // master-clock ticks (3,579,545 Hz; the chip makes a sample every 72)
    uint8_t reg;    // the register the last index write selected
    uint8_t value;
    friend constexpr bool operator==(const TimedRegisterWrite&, const TimedRegisterWrite&) = default;
};

}  // namespace opl2
