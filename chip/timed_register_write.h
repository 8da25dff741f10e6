// One data write to the OPL2 chip and the moment it happened: the record
// type of every timed register stream (the simulated PC's bus, render
// captures, DRO, VGM and text logs).
#pragma once

#include <cstdint>

namespace opl2 {

// The time base of the record: ticks of the 3,579,545 Hz master clock the
// chip runs on (the PC's too); the chip makes one output sample every 72.
constexpr uint64_t kTicksPerSecond = 3579545;
constexpr uint64_t kTicksPerSample = 72;

// The samples a chip has made by tick t, counted from its power-on: a
// write or read at t comes after them, before sample ceil(t / 72).
constexpr uint64_t samples_by_tick(uint64_t t) { return (t + kTicksPerSample - 1) / kTicksPerSample; }

struct TimedRegisterWrite {
    uint64_t time;  // master-clock ticks
    uint8_t reg;    // the register the last index write selected
    uint8_t value;
    friend constexpr bool operator==(const TimedRegisterWrite&, const TimedRegisterWrite&) = default;
};

}  // namespace opl2
